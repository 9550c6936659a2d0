#include "Text/TextReplace.h"

#include "Core/Graphemes.h"
#include "Core/KeyCodes.h"
#include "Core/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/SyntheticInput.h"
#include "Platform/Workspace.h"
#include "Text/CommandKeystroke.h"
#include "Text/PasteboardHelper.h"

#include <QVariant>

#include <algorithm>

namespace {

// The pasted text is lent until the paste has read it: the user's clipboard comes back a moment
// after the target's last request for it, never before this long after the paste (some targets
// ask more than once), and at the latest after the last bound when nobody asks.
constexpr double restoreNotBefore = 0.3;
constexpr double restoreAfterLastRead = 0.1;
constexpr double restoreAtLatest = 5.0;
constexpr double loanPollStep = 0.05;
// Virtual time adds up in steps that may miss a bound by rounding.
constexpr double timeTolerance = 1e-6;
const QString selectedTextAttribute = QStringLiteral("AXSelectedText");
// Menu bar items, their menus, the items, and two levels of submenus below them.
constexpr int menuSearchDepthLimit = 4;
const QString pasteTitle = QStringLiteral("Paste");

// Applications that show their selection only in the one they hold, whose own Paste menu item
// puts the clipboard in the selection's place: gvim's, in visual mode. (emacs's inserts it and
// keeps the region, unless delete-selection-mode is on, which cannot be seen from outside.)
bool menuPasteReplacesHeldSelection(const std::optional<QString>& identifier) {
    return identifier && identifier->compare(QLatin1String("gvim"), Qt::CaseInsensitive) == 0;
}

} // namespace

void TextReplace::replace(const QString& text, const std::optional<CapturedSelection>& captured) {
    const std::optional<ElementHandle> target = writeTarget(captured);
    if (!target) {
        Log::replace().info(
            QStringLiteral("The captured selection is gone; left text on clipboard"));
        if (onSelectionChanged)
            onSelectionChanged(text);
        return;
    }
    if (accessibilityReplace(*target, text)) {
        Log::replace().info(QStringLiteral("Replaced via Accessibility set-value (%1 chars)")
                                .arg(Graphemes::count(text)));
        return;
    }
    Log::replace().info(
        QStringLiteral("AX set-value unavailable on focused field; using paste fallback"));
    pasteReplace(*target, text, captured && captured->held);
}

std::optional<ElementHandle>
TextReplace::writeTarget(const std::optional<CapturedSelection>& captured) {
    Accessibility& accessibility = Platform::accessibility();
    const ElementHandle focused = accessibility.focusedElement();
    if (!captured)
        return focused;
    // A grab of the keyboard can move an application's focus to its window (LibreOffice reports
    // its root pane), while the object read from still answers.
    const ApplicationHandle frontmost = Platform::workspace().frontmostApplication();
    if (captured->element && frontmost &&
        accessibility.processIdOf(captured->element) == frontmost->processId() &&
        holdsSelection(captured->element, captured->text))
        return captured->element;
    if (focused && holdsSelection(focused, captured->text))
        return focused;
    // What came from a copy cannot be checked against an application that shows no selection:
    // the paste goes where its focus is.
    if (!captured->element && !(focused && selectedText(focused)))
        return focused;
    return std::nullopt;
}

bool TextReplace::holdsSelection(const ElementHandle& element, const QString& selection) {
    const auto selected = selectedText(element);
    return selected && !selected->isEmpty() &&
           TextCapture::textsAgreeIgnoringWhitespace(*selected, selection);
}

bool TextReplace::accessibilityReplace(const ElementHandle& target, const QString& text) {
    Accessibility& accessibility = Platform::accessibility();
    if (!target || !accessibility.isAttributeSettable(target, selectedTextAttribute))
        return false;
    const auto original = selectedText(target);
    const auto range =
        accessibility.copyAttributeValue(target, QStringLiteral("AXSelectedTextRange"))
            .as<TextRange>();
    switch (verifiedWrite(target, text)) {
    case Write::written:
        // Without the text it replaced, there is nothing to put back.
        if (original && range)
            remember({target, *original, text, range->location});
        return true;
    case Write::unchanged:
        Log::replace().info(QStringLiteral(
            "AX set-value returned success but field is unchanged; falling back to paste"));
        return false;
    case Write::refused:
        return false;
    }
    Q_UNREACHABLE();
}

TextReplace::Write TextReplace::verifiedWrite(const ElementHandle& element, const QString& text) {
    const auto valueBefore = fieldValue(element);
    const auto selectedBefore = selectedText(element);
    if (Platform::accessibility().setAttributeValue(element, selectedTextAttribute, text) !=
        AccessibilityCode::success)
        return Write::refused;
    // Some fields report success and change nothing; only a visible change, or nothing to compare
    // against, counts as done.
    if (selectedBefore == text || !valueBefore)
        return Write::written;
    const auto valueAfter = fieldValue(element);
    return !valueAfter || *valueAfter != *valueBefore ? Write::written : Write::unchanged;
}

void TextReplace::remember(Written written) {
    written.at = Platform::mainQueue().now();
    last = std::make_shared<Written>(std::move(written));
    // The user's text leaves memory as soon as it can no longer be undone.
    Platform::mainQueue().postAfter(undoLifetime, [kept = std::weak_ptr(last)] {
        if (const auto expired = kept.lock())
            *expired = Written{nullptr, {}, {}, 0, -undoLifetime};
    });
}

bool TextReplace::canUndo() const {
    return last && Platform::mainQueue().now() - last->at < undoLifetime;
}

void TextReplace::forgetLast() {
    last.reset();
}

std::optional<TextReplace::UndoOutcome> TextReplace::undoLast() {
    if (!canUndo())
        return std::nullopt;
    const Log::Channel& log = Log::replace();
    if (!last->element) {
        log.info(QStringLiteral("Undo: the last polish was pasted; the application undoes it"));
        return UndoOutcome::pasted;
    }
    const std::optional<QString> value = fieldValue(last->element);
    const std::optional<qsizetype> at = value ? locateRewrite(*value, *last) : std::nullopt;
    if (!at) {
        log.info(QStringLiteral("Undo: the field no longer holds the rewrite"));
        return UndoOutcome::textChanged;
    }
    if (Platform::accessibility().setAttributeValue(
            last->element, QStringLiteral("AXSelectedTextRange"),
            TextRange{*at, last->rewrite.size()}) != AccessibilityCode::success ||
        verifiedWrite(last->element, last->original) != Write::written) {
        log.error(QStringLiteral("Undo: the field refused the original text"));
        return UndoOutcome::failed;
    }
    log.info(QStringLiteral("Undid the last polish via Accessibility set-value (%1 chars)")
                 .arg(Graphemes::count(last->original)));
    last.reset();
    return UndoOutcome::undone;
}

std::optional<qsizetype> TextReplace::locateRewrite(const QString& value, const Written& written) {
    // Where it was written, or else the one place in the field that holds it: text typed before
    // it moves it along. Two or more places leave no way to tell which is the polish.
    if (QStringView(value)
            .sliced(std::min(written.location, value.size()))
            .startsWith(written.rewrite))
        return written.location;
    const qsizetype first = value.indexOf(written.rewrite);
    if (first < 0 || value.indexOf(written.rewrite, first + 1) >= 0)
        return std::nullopt;
    return first;
}

void TextReplace::pasteReplace(const ElementHandle& target, const QString& text, bool held) {
    const Log::Channel& log = Log::replace();
    const auto frontmost = Platform::workspace().frontmostApplication();
    const auto identifier = bundleIdentifierOf(frontmost);
    const bool secureInput = Platform::input().isSecureInputEnabled();
    log.info(
        QStringLiteral("Paste fallback. frontmost=%1 secureInput=%2")
            .arg(identifier.value_or(QStringLiteral("unknown")), QVariant(secureInput).toString()));

    ElementHandle item;
    if (held) {
        const std::optional<ElementHandle> paste = heldSelectionPaste();
        if (!paste) {
            log.info(QStringLiteral("Source app %1 pastes with keys of its own; left text on "
                                    "clipboard")
                         .arg(identifier.value_or(QStringLiteral("unknown"))));
            if (onNoPasteReplaces)
                onNoPasteReplaces(text);
            return;
        }
        item = *paste;
    }

    Pasteboard& pasteboard = Platform::pasteboard();
    if (!pasteboard.reachable()) {
        log.error(QStringLiteral("This desktop keeps the clipboard from applications in the "
                                 "background; not pasting"));
        if (onClipboardUnavailable)
            onClipboardUnavailable(text);
        return;
    }
    const auto loan = borrowClipboard();
    if (!loan) {
        log.error(QStringLiteral("Clipboard owner did not serve its contents in time; not pasting "
                                 "over a clipboard that could not be given back"));
        if (onClipboardUnreadable)
            onClipboardUnreadable();
        return;
    }
    pasteboard.lend(text, loan->snapshot);
    loan->changes = pasteboard.changeCount();
    if (pasteboard.string() != text) {
        log.error(QStringLiteral("The clipboard does not read back as the text; not pasting"));
        giveBack(loan);
        if (onClipboardUnavailable)
            onClipboardUnavailable(text);
        return;
    }

    if (performMenuPaste(item)) {
        log.info(QStringLiteral("Pasted via Edit>Paste menu action (AX)"));
        // The menu keeps the keyboard otherwise, and what the user types next goes nowhere.
        if (target)
            Platform::accessibility().setAttributeValue(target, QStringLiteral("AXFocused"), true);
        // What a paste replaced is the application's to undo.
        remember({});
        watchLoan(loan);
        return;
    }
    log.info(QStringLiteral("Menu paste unavailable; trying synthesized Cmd+V"));
    if (secureInput || !CommandKeystroke::canPost(keystrokePermission)) {
        // The keystroke would not arrive, or cannot be made: the text stays on the clipboard to be
        // pasted by hand, no longer lent.
        log.error(secureInput
                      ? QStringLiteral("Secure Input active: synthesized Cmd+V is blocked. Left "
                                       "text on clipboard.")
                      : QStringLiteral("This desktop takes no synthesized keys: Cmd+V cannot be "
                                       "sent. Left text on clipboard."));
        loan->due = false;
        pasteboard.clearContents();
        pasteboard.setString(text);
        if (const auto& tell = secureInput ? onSecureInputBlocked : onKeystrokesUnavailable)
            tell();
        return;
    }
    log.info(QStringLiteral("Pasting via synthesized Cmd+V"));
    CommandKeystroke::waitForModifierRelease();
    CommandKeystroke::post(VirtualKey::v);
    remember({});
    watchLoan(loan);
}

std::shared_ptr<TextReplace::Loan> TextReplace::borrowClipboard() {
    // A paste while the last one is still lent finds our own text on the clipboard: the user's
    // clipboard is the one the earlier loan still owes, so this paste takes that debt over.
    auto loan = std::make_shared<Loan>();
    if (const auto previous = pendingLoan.lock(); previous && previous->due) {
        loan->snapshot = std::move(previous->snapshot);
        previous->due = false;
    } else if (auto snapshot = PasteboardHelper::snapshot()) {
        loan->snapshot = std::move(*snapshot);
    } else {
        return nullptr;
    }
    pendingLoan = loan;
    return loan;
}

void TextReplace::watchLoan(const std::shared_ptr<Loan>& loan) {
    MainQueue& queue = Platform::mainQueue();
    loan->pastedAt = queue.now();
    queue.postAfter(restoreNotBefore, [loan] { checkLoan(loan); });
}

void TextReplace::checkLoan(const std::shared_ptr<Loan>& loan) {
    if (!loan->due)
        return;
    Pasteboard& pasteboard = Platform::pasteboard();
    MainQueue& queue = Platform::mainQueue();
    const double now = queue.now();
    const double latest = loan->pastedAt + restoreAtLatest;
    const auto read = pasteboard.lastLoanRead();
    if (pasteboard.changeCount() != loan->changes || now >= latest - timeTolerance ||
        (read && now >= *read + restoreAfterLastRead - timeTolerance)) {
        if (!giveBack(loan))
            return;
        Log::replace().info(QStringLiteral("Clipboard restored %1 ms after the paste (%2)")
                                .arg(qRound((now - loan->pastedAt) * 1000))
                                .arg(read ? QStringLiteral("last read %1 ms after it")
                                                .arg(qRound((*read - loan->pastedAt) * 1000))
                                          : QStringLiteral("never read")));
        return;
    }
    queue.postAfter(std::min(loanPollStep, latest - now), [loan] { checkLoan(loan); });
}

bool TextReplace::giveBack(const std::shared_ptr<Loan>& loan) {
    loan->due = false;
    if (Platform::pasteboard().changeCount() != loan->changes) {
        // Another application took the clipboard: what it holds now is the user's.
        Log::replace().info(
            QStringLiteral("Clipboard changed hands during the paste; not restoring it"));
        return false;
    }
    PasteboardHelper::restore(loan->snapshot);
    return true;
}

std::optional<ElementHandle> TextReplace::heldSelectionPaste() {
    // Without a menu to go by, Command-V is the likeliest paste; an application whose menu has a
    // Paste item on another key (or none) would take Command-V as something else.
    const ElementHandle menuBar = frontmostMenuBar(false);
    if (!menuBar)
        return ElementHandle();
    if (ElementHandle item = findMenuItem(menuBar, 0, isPasteItem))
        return item;
    if (!menuPasteReplacesHeldSelection(
            bundleIdentifierOf(Platform::workspace().frontmostApplication())))
        return std::nullopt;
    const ElementHandle item = findMenuItem(menuBar, 0, isNamedPasteItem);
    return item ? std::optional(item) : std::nullopt;
}

ElementHandle TextReplace::frontmostMenuBar(bool logged) {
    const Log::Channel& log = Log::replace();
    Workspace& workspace = Platform::workspace();
    const auto frontmost = workspace.frontmostApplication();
    // Pressing our own Paste item would paste into our own window.
    if (!frontmost || frontmost->bundleIdentifier() == workspace.ownBundleIdentifier()) {
        if (logged)
            log.info(QStringLiteral("Menu paste: no eligible frontmost app"));
        return nullptr;
    }
    Accessibility& accessibility = Platform::accessibility();
    const auto menuBar =
        accessibility
            .copyAttributeValue(accessibility.applicationElement(frontmost->processId()),
                                QStringLiteral("AXMenuBar"))
            .as<ElementHandle>();
    if (!menuBar || !*menuBar) {
        if (logged)
            log.info(QStringLiteral("Menu paste: no AX menu bar"));
        return nullptr;
    }
    return *menuBar;
}

bool TextReplace::performMenuPaste(ElementHandle item) {
    const Log::Channel& log = Log::replace();
    if (!item) {
        const ElementHandle menuBar = frontmostMenuBar(true);
        if (!menuBar)
            return false;
        item = findMenuItem(menuBar, 0, isPasteItem);
        if (!item) {
            log.info(QStringLiteral("Menu paste: Cmd+V Paste item not found in menu"));
            return false;
        }
    }
    const int code = Platform::accessibility().performAction(item, QStringLiteral("AXPress"));
    if (code != AccessibilityCode::success) {
        log.error(QStringLiteral("Menu paste: AXPress failed (code %1)").arg(code));
        return false;
    }
    return true;
}

ElementHandle TextReplace::findMenuItem(const ElementHandle& element, int depth, ItemTest matches) {
    if (depth > menuSearchDepthLimit)
        return nullptr;
    const auto children = Platform::accessibility()
                              .copyAttributeValue(element, QStringLiteral("AXChildren"))
                              .as<std::vector<ElementHandle>>();
    if (!children)
        return nullptr;
    for (const ElementHandle& child : *children) {
        if (!child)
            continue;
        if (matches(child))
            return child;
        if (ElementHandle found = findMenuItem(child, depth + 1, matches))
            return found;
    }
    return nullptr;
}

bool TextReplace::isPasteItem(const ElementHandle& element) {
    Accessibility& accessibility = Platform::accessibility();
    const auto cmdChar =
        accessibility.copyAttributeValue(element, QStringLiteral("AXMenuItemCmdChar"))
            .as<QString>();
    if (!cmdChar || cmdChar->toLower() != QLatin1String("v"))
        return false;
    // 0 is Command alone; anything else is another paste (Command-Option-Shift-V and the like).
    const auto modifiers =
        accessibility.copyAttributeValue(element, QStringLiteral("AXMenuItemCmdModifiers"))
            .as<qint64>();
    if (modifiers && *modifiers != 0)
        return false;
    return isEnabled(element);
}

bool TextReplace::isNamedPasteItem(const ElementHandle& element) {
    Accessibility& accessibility = Platform::accessibility();
    const auto title =
        accessibility.copyAttributeValue(element, QStringLiteral("AXTitle")).as<QString>();
    return title && title->compare(pasteTitle, Qt::CaseInsensitive) == 0 &&
           accessibility.copyAttributeValue(element, QStringLiteral("AXRole")).as<QString>() ==
               QString(menuItemRole) &&
           isEnabled(element);
}

bool TextReplace::isEnabled(const ElementHandle& element) {
    return Platform::accessibility()
        .copyAttributeValue(element, QStringLiteral("AXEnabled"))
        .as<bool>()
        .value_or(true);
}

std::optional<QString> TextReplace::fieldValue(const ElementHandle& element) {
    return Platform::accessibility()
        .copyAttributeValue(element, QStringLiteral("AXValue"))
        .as<QString>();
}

std::optional<QString> TextReplace::selectedText(const ElementHandle& element) {
    return Platform::accessibility()
        .copyAttributeValue(element, QStringLiteral("AXSelectedText"))
        .as<QString>();
}
