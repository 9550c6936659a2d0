/*
 * Reads the selection by several means in turn, each one tried only when those before it gave no
 * text. The accessibility read does double duty: its text may win, and what it learns about the
 * focused element decides whether the held selection may be used at all. The copy step borrows the
 * clipboard: it takes a snapshot, clears, posts the key, polls the change count and restores, then
 * leaves a chain of timed checks behind if no copy came. A capture is synchronous but serves the
 * main queue while it waits, so other queued work can run in the middle of it.
 */
#include "Text/TextCapture.h"

#include "Core/Graphemes.h"
#include "Core/KeyCodes.h"
#include "Core/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/ScriptRunner.h"
#include "Platform/SyntheticInput.h"
#include "Platform/Workspace.h"
#include "Text/CommandKeystroke.h"
#include "Text/PasteboardHelper.h"

#include <QVariant>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace {

constexpr double copyWaitBound = 0.5;
constexpr double copyPollStep = 0.02;
// An application that copies after the wait gave up does so this long after at most; its copy is
// then an answer nobody wants, over the clipboard the user had.
constexpr double lateCopyWindow = 5.0;
constexpr double lateCopyPollStep = 0.05;

const QString pageScript = QStringLiteral("window.getSelection().toString()");

// Browsers whose front tab takes a script, in the order they are checked after Safari.
const QStringList chromiumScriptTargets = {
    QStringLiteral("com.google.Chrome"),          QStringLiteral("com.brave.Browser"),
    QStringLiteral("com.microsoft.edgemac"),      QStringLiteral("com.vivaldi.Vivaldi"),
    QStringLiteral("company.thebrowser.Browser"),
};

// `text` as an AppleScript string literal, quotes included: nothing in it can end the string.
QString appleScriptLiteral(QString text) {
    // Backslashes must be doubled before quotes are escaped. The other way round, the backslash
    // just put before a quote would be doubled itself, and the quote would end the string.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

// `text` in normalization form C, through ICU: Qt 6.4 composes by removing one code unit at a time,
// which costs the square of the length for a selection of many combining marks (seconds at
// 100,000).
QString composed(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // This constructor borrows the characters of `text` without copying them, and the false says
    // they need not be null-terminated. `text` therefore has to stay alive and unchanged while
    // `source` is in use.
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.utf16()),
                                    int32_t(text.size()));
    const icu::UnicodeString result = U_SUCCESS(status) ? nfc->normalize(source, status) : source;
    if (U_FAILURE(status))
        return text.normalized(QString::NormalizationForm_C);
    // Copies the characters out of ICU's buffer, which goes away with `result`.
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

// Whitespace and line breaks out: QChar::isSpace is exactly Zs, tab, U+000A to U+000D, U+0085,
// U+2028 and U+2029, and none of them lies outside the basic plane.
QString collapsed(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar unit : text)
        if (!unit.isSpace())
            result.append(unit);
    // Composing comes last so that both sides of a comparison end in the same form: an e followed
    // by U+0301 and the single character U+00E9 compare equal.
    return composed(result);
}

} // namespace

bool TextCapture::textsAgreeIgnoringWhitespace(const QString& a, const QString& b) {
    return collapsed(a) == collapsed(b);
}

const QSet<QString>& TextCapture::chromiumBasedBundleIDs() {
    static const QSet<QString> identifiers = {
        QStringLiteral("com.google.Chrome"),        QStringLiteral("com.google.Chrome.beta"),
        QStringLiteral("com.google.Chrome.canary"), QStringLiteral("com.brave.Browser"),
        QStringLiteral("com.microsoft.edgemac"),    QStringLiteral("com.vivaldi.Vivaldi"),
        QStringLiteral("com.operasoftware.Opera"),  QStringLiteral("company.thebrowser.Browser"),
        QStringLiteral("com.google.Chrome.dev"),    QStringLiteral("com.tinyspeck.slackmacgap"),
        QStringLiteral("net.whatsapp.WhatsApp"),    QStringLiteral("com.hnc.Discord"),
        QStringLiteral("com.microsoft.teams"),      QStringLiteral("com.microsoft.teams2"),
    };
    return identifiers;
}

std::optional<QString> TextCapture::currentSelection() {
    const Log::Channel& log = Log::capture();
    // This flag and the two resets below clear what the previous capture left, so the accessors
    // describe the latest capture even when it ends early or finds nothing.
    unreadableClipboard = false;
    const bool secureInput = Platform::input().isSecureInputEnabled();
    const ApplicationHandle frontmost = Platform::workspace().frontmostApplication();
    log.info(QStringLiteral("Capture start. frontmost=%1 secureInput=%2")
                 .arg(bundleIdentifierOf(frontmost).value_or(QStringLiteral("unknown")),
                      QVariant(secureInput).toString()));

    // Comes before the accessibility read, which depends on the tree this asks the application to
    // build.
    enableWebAccessibilityIfChromiumBased(frontmost);

    sourceElement = nullptr;
    fromHeldSelection = false;
    // Stays false when there is no focused element or its selected text cannot be read, which lets
    // the held selection be tried further down.
    bool showsText = false;
    if (auto text = accessibilitySelection(showsText); text && !text->isEmpty()) {
        log.info(
            QStringLiteral("Captured via Accessibility (%1 chars)").arg(Graphemes::count(*text)));
        return text;
    }
    log.info(QStringLiteral("AX selection empty/unavailable; trying browser AppleScript"));
    if (auto text = browserSelection(); text && !text->isEmpty()) {
        log.info(QStringLiteral("Captured via browser AppleScript (%1 chars)")
                     .arg(Graphemes::count(*text)));
        return text;
    }
    // An element that reports an empty selection does show text, so its answer is believed over a
    // held selection that may be left from earlier. Only the copy step remains in that case.
    if (!showsText) {
        log.info(QStringLiteral("Trying the selection the application holds"));
        if (auto text = heldSelection(); text && !text->isEmpty()) {
            log.info(QStringLiteral("Captured via the application's held selection (%1 chars)")
                         .arg(Graphemes::count(*text)));
            fromHeldSelection = true;
            return text;
        }
    }
    log.info(QStringLiteral("Browser AppleScript empty/unavailable; trying synthesized Cmd+C"));
    auto copied = copySelection();
    if (copied && !copied->isEmpty()) {
        log.info(QStringLiteral("Captured via synthesized Cmd+C (%1 chars)")
                     .arg(Graphemes::count(*copied)));
        return copied;
    }
    log.error(secureInput
                  ? QStringLiteral("Capture failed: Cmd+C produced nothing and Secure Input "
                                   "is active (likely blocking the copy)")
                  : QStringLiteral("Capture failed: no selection from AX, browser, or Cmd+C "
                                   "(nothing selected, or app exposes no selection)"));
    return copied;
}

// Does nothing for an application without a bundle identifier or outside the set. A match also
// means that `frontmost` is not null when its process id is read.
void TextCapture::enableWebAccessibilityIfChromiumBased(const ApplicationHandle& frontmost) {
    const auto identifier = bundleIdentifierOf(frontmost);
    if (!identifier || !chromiumBasedBundleIDs().contains(*identifier))
        return;
    Accessibility& accessibility = Platform::accessibility();
    // Asked on every capture; asking again is harmless and the answer tells nothing.
    accessibility.setAttributeValue(accessibility.applicationElement(frontmost->processId()),
                                    QStringLiteral("AXManualAccessibility"), true);
}

std::optional<QString> TextCapture::accessibilitySelection(bool& showsText) {
    Accessibility& accessibility = Platform::accessibility();
    const ElementHandle focused = accessibility.focusedElement();
    if (!focused)
        return std::nullopt;
    const auto direct =
        accessibility.copyAttributeValue(focused, QStringLiteral("AXSelectedText")).as<QString>();
    // Set before the emptiness check: an empty string still proves that the element exposes its
    // selected text, while a missing value does not.
    showsText = direct.has_value();
    if (!direct || direct->isEmpty())
        return std::nullopt;
    // Recorded only once the element has given a non-empty selection, so the caller is never
    // handed an element that yielded no text. It stays the source whichever of the two readings is
    // returned.
    sourceElement = focused;

    // The value's own cut keeps the field's line breaks, which some fields flatten in the
    // selected-text attribute; it is trusted only when nothing but whitespace differs.
    const auto ranged = rangeExtractedSelection(focused);
    // If the field holds "one", a line break and "two", and the attribute says "one two", both
    // collapse to "onetwo" and the cut with its line break is returned. Should the cut give "ne
    // two" instead, the offsets do not fit the value and the attribute's text is used.
    if (!ranged || !textsAgreeIgnoringWhitespace(*ranged, *direct))
        return direct;
    Log::capture().info(QStringLiteral("AX range-extract gave %1 chars (direct attr gave %2)")
                            .arg(Graphemes::count(*ranged))
                            .arg(Graphemes::count(*direct)));
    return ranged;
}

// Cuts the selection out of the element's whole value by its reported range. Any doubt gives none,
// and the caller then keeps the selected-text attribute.
std::optional<QString> TextCapture::rangeExtractedSelection(const ElementHandle& element) {
    Accessibility& accessibility = Platform::accessibility();
    const AttributeResult rangeResult =
        accessibility.copyAttributeValue(element, QStringLiteral("AXSelectedTextRange"));
    if (rangeResult.code != AccessibilityCode::success || !rangeResult.value)
        return std::nullopt;
    const auto value =
        accessibility.copyAttributeValue(element, QStringLiteral("AXValue")).as<QString>();
    if (!value)
        return std::nullopt;
    const auto range = rangeResult.as<TextRange>();
    if (!range || range->length < 1)
        return std::nullopt;

    const qint64 size = value->size();
    const qint64 start = range->location;
    // Written as a subtraction so that a huge length cannot overflow a sum. With a size of 10,
    // location 8 and length 3, the test is 3 <= 2 and fails; length 2 just fits.
    const bool inside = start >= 0 && start <= size && range->length <= size - start;
    // A range that passes the bounds may still begin or end inside a grapheme, such as between a
    // letter and its combining mark, and cutting there would tear the character apart. The end is
    // computed only after the bounds held.
    if (!inside || !Graphemes::isBoundary(*value, start) ||
        !Graphemes::isBoundary(*value, start + range->length)) {
        Log::capture().error(
            QStringLiteral("AX range-extract: offsets out of bounds against kAXValue"));
        return std::nullopt;
    }
    QString text = value->mid(start, range->length);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Gives none for an application in neither branch, a script that does not compile or one that
// reports an error; the capture then moves on to the next means.
std::optional<QString> TextCapture::browserSelection() {
    const auto frontmost = Platform::workspace().frontmostApplication();
    const auto identifier = bundleIdentifierOf(frontmost);
    if (!identifier)
        return std::nullopt;

    // The identifier picks the script's form: Safari's runs in the front document, the Chromium
    // one in the front window's active tab. The page script goes through the literal function in
    // both.
    QString source;
    if (*identifier == QLatin1String("com.apple.Safari")) {
        source = QStringLiteral("tell application \"Safari\" to do JavaScript %1 in front document")
                     .arg(appleScriptLiteral(pageScript));
    } else if (chromiumScriptTargets.contains(*identifier)) {
        // The name comes from the application itself: as a literal it cannot end the string and
        // add commands of its own.
        const QString name = frontmost->localizedName().value_or(QStringLiteral("Google Chrome"));
        source = QStringLiteral("tell application %1 to execute front window's active tab "
                                "javascript %2")
                     .arg(appleScriptLiteral(name), appleScriptLiteral(pageScript));
    } else {
        return std::nullopt;
    }

    const auto script = Platform::scripts().compile(source);
    if (!script)
        return std::nullopt;
    ScriptResult result = script->execute();
    if (result.error)
        return std::nullopt;
    return result.stringValue;
}

std::optional<QString> TextCapture::heldSelection() {
    const auto frontmost = Platform::workspace().frontmostApplication();
    return frontmost ? Platform::workspace().selectionHeldBy(*frontmost) : std::nullopt;
}

// Returns none when the key was not sent or no copy came in time. The checks that can refuse come
// before the clipboard is touched, so leaving through them changes nothing there.
std::optional<QString> TextCapture::copySelection() {
    // The application's copy would replace the user's clipboard for good.
    if (!Platform::pasteboard().reachable()) {
        Log::capture().info(QStringLiteral(
            "This desktop keeps the clipboard from applications in the background; no Cmd+C"));
        return std::nullopt;
    }
    // Comes before the wait for modifiers, because asking the user may take long and keys can be
    // pressed again meanwhile.
    if (!CommandKeystroke::canPost(keystrokePermission)) {
        Log::capture().info(QStringLiteral("This desktop takes no synthesized keys; no Cmd+C"));
        return std::nullopt;
    }
    // The hot key that started the capture is usually still held.
    CommandKeystroke::waitForModifierRelease();

    // Nothing is cleared that could not be put back.
    const std::optional<PasteboardHelper::Snapshot> snapshot = PasteboardHelper::snapshot();
    if (!snapshot) {
        Log::capture().error(
            QStringLiteral("Clipboard owner did not serve its contents in time; not using Cmd+C"));
        unreadableClipboard = true;
        return std::nullopt;
    }
    // Noted before the key goes out: the user may switch applications during the wait, and a late
    // copy has to be matched to the one that was asked.
    const ApplicationHandle source = Platform::workspace().frontmostApplication();
    Pasteboard& pasteboard = Platform::pasteboard();
    pasteboard.clearContents();
    // Read after the clear, so that the clear itself cannot pass for the application's copy.
    const qint64 baseline = pasteboard.changeCount();
    CommandKeystroke::post(VirtualKey::c);

    std::optional<QString> copied;
    bool answered = false;
    MainQueue& queue = Platform::mainQueue();
    const double deadline = queue.now() + copyWaitBound;
    while (queue.now() < deadline) {
        if (pasteboard.changeCount() != baseline) {
            // A copy without text leaves `copied` empty but still counts as an answer, so no watch
            // for a late one is started.
            copied = pasteboard.string();
            answered = true;
            break;
        }
        // Sleeping instead would hold up the main queue. At 0.02 s a slice, the half second allows
        // about 25 checks.
        queue.runSlice(copyPollStep);
    }

    // Done whether or not a copy came, since the clipboard was cleared either way. The text has
    // already been read by now.
    PasteboardHelper::restore(*snapshot);
    if (!answered && source)
        undoLateCopy(*snapshot, source->processId());
    return copied;
}

void TextCapture::undoLateCopy(const PasteboardHelper::Snapshot& snapshot, qint64 source) {
    MainQueue& queue = Platform::mainQueue();
    // The count is read after the restore, so it stands for the clipboard as just put back; any
    // other count later means that somebody has written since.
    watchForLateCopy(snapshot, source, Platform::pasteboard().changeCount(),
                     queue.now() + lateCopyWindow);
}

void TextCapture::watchForLateCopy(PasteboardHelper::Snapshot snapshot, qint64 source,
                                   qint64 restored, double until) {
    MainQueue& queue = Platform::mainQueue();
    // Everything is captured by value and the function is static, because the check runs after the
    // capture has returned and its TextCapture may be gone.
    queue.postAfter(lateCopyPollStep, [snapshot = std::move(snapshot), source, restored, until] {
        Pasteboard& pasteboard = Platform::pasteboard();
        // Each check schedules the next while the count is unchanged, about 100 times over the 5 s
        // at most. The first change ends the watch whoever made it, so the snapshot is put back at
        // most once.
        if (pasteboard.changeCount() == restored) {
            if (Platform::mainQueue().now() < until)
                watchForLateCopy(snapshot, source, restored, until);
            return;
        }
        // Only the source application's own copy is its late answer; anyone else's is the user's.
        if (pasteboard.ownerProcessId() == source) {
            Log::capture().info(QStringLiteral(
                "Late copy by the source app after Cmd+C gave up; put the clipboard back"));
            PasteboardHelper::restore(snapshot);
        }
    });
}
