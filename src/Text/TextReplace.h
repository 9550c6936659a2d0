#pragma once
// Writes the polished text over the selection in the frontmost application: accessibility
// set-value with a check that the field really changed, then the application's own Paste menu
// item, then Command-V. A paste borrows the clipboard and gives it back 0.3 s later; a second paste
// within that time gives back the user's clipboard, not the first paste's text.

#include "Platform/Accessibility.h"
#include "Text/PasteboardHelper.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TextReplace {
public:
    // Runs once, before replace() returns, when secure keyboard entry refuses the Command-V and the
    // text is left on the clipboard for the user. Callers capture their owner weakly.
    std::function<void()> onSecureInputBlocked;

    void replace(const QString& text);

private:
    // The user's clipboard, owed back by a paste until its restore has run or been taken over.
    struct PendingRestore {
        PasteboardHelper::Snapshot snapshot;
        bool due = true;
    };

    std::shared_ptr<PendingRestore> borrowClipboard();
    static void scheduleRestore(const std::shared_ptr<PendingRestore>& restore);
    bool accessibilityReplace(const QString& text);
    void pasteReplace(const QString& text);
    bool performMenuPaste();
    ElementHandle findPasteItem(const ElementHandle& element, int depth);
    bool isPasteItem(const ElementHandle& element);
    std::optional<QString> fieldValue(const ElementHandle& element);
    std::optional<QString> selectedText(const ElementHandle& element);

    std::weak_ptr<PendingRestore> pendingRestore;
};
