#pragma once
// Reads the text selected in the frontmost application. No one mechanism works everywhere, so it
// tries the focused element's accessibility attributes, then a browser script, then the desktop's
// selection the application holds (X11's PRIMARY, only when the application shows no text over
// accessibility: a selection held from before cannot be told from a new one otherwise), then a
// synthesized Command-C with the user's clipboard put back; the first non-empty text wins.

#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "Text/CommandKeystroke.h"
#include "Text/PasteboardHelper.h"

#include <QSet>
#include <QString>

#include <optional>

// A selection as a capture read it, and the accessible object it was read from (null when it came
// another way): the replacement writes back there. `held` when it was read from the selection the
// application holds, which it shows nowhere else: Command-V may mean something else there.
struct CapturedSelection {
    QString text;
    ElementHandle element;
    bool held = false;
};

class TextCapture {
public:
    // How the user is asked to let Quillet press keys, for the Command-C.
    CommandKeystroke::PermissionAsking keystrokePermission;

    // Applications that build their accessibility tree only when asked for it.
    static const QSet<QString>& chromiumBasedBundleIDs();

    // The selection, or none. When every step fails this is what the Command-C step gave: none or
    // an empty string. Whitespace is left for the caller to trim.
    std::optional<QString> currentSelection();
    // The object the last capture read its text from; null when the accessibility read gave none.
    const ElementHandle& source() const { return sourceElement; }
    // Whether the last capture read the selection the application holds.
    bool readHeldSelection() const { return fromHeldSelection; }

    // Whether the two texts are the same once every whitespace character is taken out of both.
    static bool textsAgreeIgnoringWhitespace(const QString& a, const QString& b);

    // Whether the last capture left the clipboard alone because it could not be copied first,
    // and so could not try Command-C.
    bool clipboardWasUnreadable() const { return unreadableClipboard; }

private:
    void enableWebAccessibilityIfChromiumBased(const ApplicationHandle& frontmost);
    // Also tells whether the focused element shows text at all.
    std::optional<QString> accessibilitySelection(bool& showsText);
    std::optional<QString> rangeExtractedSelection(const ElementHandle& element);
    std::optional<QString> browserSelection();
    std::optional<QString> heldSelection();
    std::optional<QString> copySelection();
    // For a while after Command-C went unanswered, puts `snapshot` back over a copy that
    // application `source` makes late.
    static void undoLateCopy(const PasteboardHelper::Snapshot& snapshot, qint64 source);
    static void watchForLateCopy(PasteboardHelper::Snapshot snapshot, qint64 source,
                                 qint64 restored, double until);

    ElementHandle sourceElement;
    bool fromHeldSelection = false;
    bool unreadableClipboard = false;
};
