#pragma once
// Writes the polished text over the selection in the frontmost application: accessibility
// set-value with a check that the field really changed, then the application's own Paste menu
// item (the focus given back to the field afterwards), then Command-V. The write goes to the
// object the capture read from while it still holds the captured selection, else to the focused
// one when it does; when neither does, nothing is written. An application that showed its
// selection only in the one it holds and whose menu pastes with other keys gets no Command-V:
// only its Paste item, where that is known to replace the selection, else nothing. A paste lends
// the text on the clipboard and gives the user's clipboard back once the target has read it (or
// after a few seconds when it never asks); nothing is pasted unless the clipboard reads back as
// the text, since a desktop may drop the write without a word and a paste would then put the
// user's clipboard over the selection. A second paste within that time gives back the user's
// clipboard, not the first paste's text.
// The last replacement is kept, in memory only, so that it can be undone for ten minutes.

#include "Platform/Accessibility.h"
#include "Text/CommandKeystroke.h"
#include "Text/PasteboardHelper.h"
#include "Text/TextCapture.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TextReplace {
public:
    // Runs once, before replace() returns, when secure keyboard entry refuses the Command-V and the
    // text is left on the clipboard for the user. Callers capture their owner weakly.
    std::function<void()> onSecureInputBlocked;
    // Runs once, before replace() returns, when nothing holds the captured selection any more
    // (the user typed over it or moved on); nothing was written, and `text` is the rewrite.
    std::function<void(const QString& text)> onSelectionChanged;
    // Runs once, before replace() returns, when the application pastes with keys of its own and
    // has no Paste item that replaces its selection; nothing was written, and `text` is the
    // rewrite.
    std::function<void(const QString& text)> onNoPasteReplaces;
    // Runs once, before replace() returns, when the paste is not tried because the user's
    // clipboard could not be copied aside first (its owner does not answer).
    std::function<void()> onClipboardUnreadable;
    // Runs once, before replace() returns, when the paste is not tried because the clipboard
    // cannot carry the text: the desktop keeps it from Quillet, or what was written to it does not
    // read back. The user's clipboard is as it was, and `text`, the rewrite, is nowhere else.
    std::function<void(const QString& text)> onClipboardUnavailable;
    // Runs once, before replace() returns, when the desktop takes no synthesized keys (a Wayland
    // compositor without a way to send them, or the user refused them) and the text is left on
    // the clipboard for the user.
    std::function<void()> onKeystrokesUnavailable;
    // How the user is asked to let Quillet press keys, for the Command-V.
    CommandKeystroke::PermissionAsking keystrokePermission;

    // How long the last replacement can be undone, in seconds.
    static constexpr double undoLifetime = 600;
    enum class UndoOutcome { undone, textChanged, pasted, failed };

    // Over `captured` when the text came from a capture; over whatever has focus otherwise.
    void replace(const QString& text, const std::optional<CapturedSelection>& captured = {});

    // Whether there is a replacement to undo: the last, written less than ten minutes ago and not
    // undone or forgotten since. A paste counts: undoing it says how to undo it by hand.
    bool canUndo() const;
    // Puts the original text back where the last replacement wrote its rewrite, found by its text
    // in the field, through the same verified write; textChanged when the field no longer holds
    // the rewrite. Nothing when there is nothing to undo.
    std::optional<UndoOutcome> undoLast();
    void forgetLast();

private:
    // What the last replacement wrote and where: the user's text, so it is never logged, and
    // wiped after its ten minutes.
    struct Written {
        ElementHandle element; // null for a paste
        QString original;
        QString rewrite;
        qsizetype location = 0;
        double at = 0;
    };
    enum class Write { written, refused, unchanged };

    void remember(Written written);
    Write verifiedWrite(const ElementHandle& element, const QString& text);
    static std::optional<qsizetype> locateRewrite(const QString& value, const Written& written);

    // The user's clipboard, owed back by a paste until it has been restored or the debt taken
    // over; `changes` is the clipboard's change count with the text lent.
    struct Loan {
        PasteboardHelper::Snapshot snapshot;
        bool due = true;
        qint64 changes = 0;
        double pastedAt = 0;
    };

    // None when the clipboard could not be copied.
    std::shared_ptr<Loan> borrowClipboard();
    static void watchLoan(const std::shared_ptr<Loan>& loan);
    static void checkLoan(const std::shared_ptr<Loan>& loan);
    // Ends the loan: writes the user's clipboard back, unless another application took the
    // clipboard meanwhile. False when it did.
    static bool giveBack(const std::shared_ptr<Loan>& loan);
    // Where the text goes; none when nothing holds the captured selection.
    std::optional<ElementHandle> writeTarget(const std::optional<CapturedSelection>& captured);
    bool holdsSelection(const ElementHandle& element, const QString& selection);
    bool accessibilityReplace(const ElementHandle& target, const QString& text);
    // `held` when the text came from the selection the application holds.
    void pasteReplace(const ElementHandle& target, const QString& text, bool held);
    // For a capture from the held selection: the menu item to paste with, null for Command-V, or
    // none when neither replaces the selection.
    std::optional<ElementHandle> heldSelectionPaste();
    // Presses `item`, or else the Command-V item of the frontmost application's menu.
    bool performMenuPaste(ElementHandle item);
    // Null, and said in the log when `logged`, for this application or one without a menu bar.
    ElementHandle frontmostMenuBar(bool logged);
    using ItemTest = bool (*)(const ElementHandle&);
    static ElementHandle findMenuItem(const ElementHandle& element, int depth, ItemTest matches);
    static bool isPasteItem(const ElementHandle& element);
    static bool isNamedPasteItem(const ElementHandle& element);
    static bool isEnabled(const ElementHandle& element);
    std::optional<QString> fieldValue(const ElementHandle& element);
    std::optional<QString> selectedText(const ElementHandle& element);

    std::weak_ptr<Loan> pendingLoan;
    std::shared_ptr<Written> last;
};
