/*
 * Runs TextCapture::currentSelection() on a simulated desktop and checks the sources it goes
 * through, among them the focused field over accessibility, a script for known browsers, and a
 * synthesized Command-C whose result is read from the clipboard. A test first sets up the front
 * application, its focus, its answer to Command-C or the clipboard, and then makes the call.
 * Besides the returned text, tests compare the captured log, the posted keystrokes, the clipboard
 * left behind and the time. That time is the simulated main queue's, so moments such as 0.32 s can
 * be checked closely.
 */
#include "Text/TextCapture.h"

#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedScriptRunner.h"
#include "Platform/Simulated/SimulatedSyntheticInput.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "support/LogCapture.h"
#include "support/PostedKeystrokes.h"
#include "support/RichClipboard.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

// Expected lines carry category and level as well as text, so a message logged at the wrong level
// fails the comparison.
LoggedLine infoLine(const QString& message) {
    return {QStringLiteral("capture"), QtInfoMsg, message};
}
LoggedLine errorLine(const QString& message) {
    return {QStringLiteral("capture"), QtCriticalMsg, message};
}

// Fits the fixture's editor with secure input off; a test that changes either has to spell out its
// own line.
const QString start =
    QStringLiteral("Capture start. frontmost=com.example.Editor secureInput=false");
const QString axEmpty =
    QStringLiteral("AX selection empty/unavailable; trying browser AppleScript");
const QString scriptEmpty =
    QStringLiteral("Browser AppleScript empty/unavailable; trying synthesized Cmd+C");
const QString outOfBounds =
    QStringLiteral("AX range-extract: offsets out of bounds against kAXValue");
const QString noSelection = QStringLiteral("Capture failed: no selection from AX, browser, or "
                                           "Cmd+C (nothing selected, or app exposes no selection)");

PasteboardItem plainText(const QString& text) {
    return {{{QString::fromLatin1(Pasteboard::plainTextType), text.toUtf8()}}};
}

class TextCaptureTest : public ::testing::Test {
protected:
    std::shared_ptr<SimulatedApplication> bringUp(const QString& bundleIdentifier,
                                                  std::optional<QString> name = std::nullopt) {
        // The capture asks the frontmost application, so the one brought up last is captured: a
        // browser test puts its browser over the fixture's editor this way.
        auto application = desktop.workspace().launch(bundleIdentifier, std::move(name));
        desktop.workspace().bringToFront(application);
        return application;
    }

    // Declaration order matters: editor is initialized last, through bringUp(), which needs the
    // desktop already built.
    SimulatedDesktop desktop;
    LogCapture log;
    TextCapture capture;
    std::shared_ptr<SimulatedApplication> editor =
        bringUp(QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
};

// The focused field's selected text against the cut of its value by the selected range.
struct AccessibilityCase {
    const char* name;
    QString value;
    TextRange range;
    std::optional<QString> selectedText; // what the attribute says, when it differs from the cut
    QString expected;
    std::vector<LoggedLine> lines; // after the start line
};
// Gives GoogleTest the case's name to print in place of the raw bytes of the struct.
void PrintTo(const AccessibilityCase& c, std::ostream* out) {
    *out << c.name;
}

class TextCaptureAccessibility : public TextCaptureTest,
                                 public ::testing::WithParamInterface<AccessibilityCase> {};

// Two readings of one selection compete: the selected-text attribute and the cut of the value by
// the selected range. If they differ in white space alone the cut wins, because it keeps the real
// characters: for "one\ntwo" the attribute says "one  two", and the line break survives only in
// the cut. The same goes for canonically equivalent text. If a word or the order differs, as in
// "one too" against "one two", the attribute wins.
TEST_P(TextCaptureAccessibility, PrefersTheValuesCutOnlyWhenOnlyWhitespaceDiffers) {
    const AccessibilityCase& c = GetParam();
    auto field = std::make_shared<SimulatedTextField>(c.value, c.range);
    if (c.selectedText)
        field->answer(QStringLiteral("AXSelectedText"), *c.selectedText);
    editor->focus(field);

    EXPECT_EQ(capture.currentSelection(), c.expected);
    std::vector<LoggedLine> expected = {infoLine(start)};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(log.lines(), expected);
    EXPECT_TRUE(desktop.input().posted().empty());
}

const QString thumbsUp = QStringLiteral("\U0001F44D\U0001F3FD"); // four UTF-16 units, one character

// The logged counts are characters as a reader sees them and not UTF-16 units: "cafe" with a
// combining accent has five units and is logged as 4, the emoji as 1. A range is refused when it
// ends past the value (3 + 5 > 5), starts below zero or ends inside a character: {1, 2} would take
// two of the emoji's four units. An empty range gives no cut and no error line; the attribute is
// simply used.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCaptureAccessibility,
    ::testing::Values(
        AccessibilityCase{"Agreeing",
                          "hello world",
                          {6, 5},
                          std::nullopt,
                          "world",
                          {infoLine("AX range-extract gave 5 chars (direct attr gave 5)"),
                           infoLine("Captured via Accessibility (5 chars)")}},
        AccessibilityCase{"LineBreakFlattenedToSpaces",
                          "one\ntwo",
                          {0, 7},
                          "one  two",
                          "one\ntwo",
                          {infoLine("AX range-extract gave 7 chars (direct attr gave 8)"),
                           infoLine("Captured via Accessibility (7 chars)")}},
        AccessibilityCase{"UnusualWhitespace",
                          QString::fromUtf8("a\u2028b\u00a0c\u0085d\te"),
                          {0, 9},
                          "a b c d e",
                          QString::fromUtf8("a\u2028b\u00a0c\u0085d\te"),
                          {infoLine("AX range-extract gave 9 chars (direct attr gave 9)"),
                           infoLine("Captured via Accessibility (9 chars)")}},
        AccessibilityCase{"CanonicallyEquivalent",
                          QString::fromUtf8("cafe\u0301"),
                          {0, 5},
                          QString::fromUtf8("caf\u00e9"),
                          QString::fromUtf8("cafe\u0301"),
                          {infoLine("AX range-extract gave 4 chars (direct attr gave 4)"),
                           infoLine("Captured via Accessibility (4 chars)")}},
        AccessibilityCase{"AnotherWord",
                          "one two",
                          {0, 7},
                          "one too",
                          "one too",
                          {infoLine("Captured via Accessibility (7 chars)")}},
        AccessibilityCase{"AnotherOrder",
                          "one two",
                          {0, 7},
                          "two one",
                          "two one",
                          {infoLine("Captured via Accessibility (7 chars)")}},
        AccessibilityCase{
            "RangePastTheEnd",
            "hello",
            {3, 5},
            "lo",
            "lo",
            {errorLine(outOfBounds), infoLine("Captured via Accessibility (2 chars)")}},
        AccessibilityCase{
            "NegativeLocation",
            "hello",
            {-1, 2},
            "he",
            "he",
            {errorLine(outOfBounds), infoLine("Captured via Accessibility (2 chars)")}},
        AccessibilityCase{
            "RangeSplitsAnEmoji",
            "a" + thumbsUp + "b",
            {1, 2},
            thumbsUp,
            thumbsUp,
            {errorLine(outOfBounds), infoLine("Captured via Accessibility (1 chars)")}},
        AccessibilityCase{"EmptyRange",
                          "hello",
                          {2, 0},
                          "ll",
                          "ll",
                          {infoLine("Captured via Accessibility (2 chars)")}}),
    [](const auto& p) { return std::string(p.param.name); });

// An attribute that answers with an empty string counts as nothing selected, even though the range
// 0 to 5 covers all of "hello"; the cut is not used to fill in.
TEST_F(TextCaptureTest, EmptySelectedTextMovesOnWithoutTheRangeAndRestoresTheClipboard) {
    auto field = std::make_shared<SimulatedTextField>("hello", TextRange{0, 5});
    field->answer(QStringLiteral("AXSelectedText"), QString());
    editor->focus(field);
    editor->ignoresCommandC();
    RichClipboard::put(desktop.pasteboard());

    EXPECT_EQ(capture.currentSelection(), std::nullopt);
    EXPECT_EQ(log.lines(),
              (std::vector<LoggedLine>{infoLine(start), infoLine(axEmpty), infoLine(scriptEmpty),
                                       errorLine(noSelection)}));
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
    // Nobody answered the Command-C, so the whole half second of waiting went by.
    EXPECT_NEAR(desktop.mainQueue().now(), 0.5, 1e-9);
}

// The selection the application holds on the desktop (PRIMARY), read only from an application that
// shows no text over accessibility.
struct HeldCase {
    const char* name;
    bool showsText; // the focus is a field with nothing selected, else an object without text
    std::optional<QString> held;
    std::optional<QString> expected;
    bool copied; // Command-C went out
};
void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << c.name;
}

class TextCaptureHeld : public TextCaptureTest, public ::testing::WithParamInterface<HeldCase> {};

// The held selection and the copy hold different words, so the result shows which source was used.
// A field that shows text, even with an empty range, rules the held selection out: what is still
// held there may be from an earlier selection.
TEST_P(TextCaptureHeld, ReadsTheHeldSelectionOnlyWhereNothingShowsText) {
    const HeldCase& c = GetParam();
    if (c.showsText)
        editor->focus(std::make_shared<SimulatedTextField>("hello", TextRange{5, 0}));
    else
        editor->focus(std::make_shared<SimulatedElement>());
    editor->holdSelection(c.held);
    editor->copiesOnCommandC({plainText("copied words")});

    EXPECT_EQ(capture.currentSelection(), c.expected);
    EXPECT_EQ(desktop.input().posted().empty(), !c.copied);
    const bool tried = !c.showsText;
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         infoLine("Trying the selection the application holds")),
              tried ? 1 : 0);
    // "held words" has the 10 characters named in the message, and a capture that went on to the
    // copy must not log it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         infoLine("Captured via the application's held selection (10 chars)")),
              c.copied ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextCaptureHeld,
    ::testing::Values(
        HeldCase{"AnApplicationWithoutTextIsReadFromIt", false, "held words", "held words", false},
        HeldCase{"AFieldWithNothingSelectedIsNotReadFromAnOldOne", true, "held words",
                 "copied words", true},
        HeldCase{"NothingHeldGoesOnToTheCopy", false, std::nullopt, "copied words", true},
        HeldCase{"AnEmptyHeldSelectionGoesOnToTheCopy", false, QString(), "copied words", true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextCaptureTest, ADesktopWithoutSynthesizedKeysSkipsTheCopyAndLeavesTheClipboardAlone) {
    auto field = std::make_shared<SimulatedTextField>("hello", TextRange{0, 0});
    editor->focus(field);
    editor->copiesOnCommandC({plainText("copied")});
    desktop.input().setEventsUnavailable(true);
    desktop.pasteboard().writeItems({plainText("the user's")});
    // Taken after the user's own write, so any later rise is the capture's doing. The count would
    // also give away a clear followed by a write of the same items, which a comparison of contents
    // would miss.
    const qint64 changes = desktop.pasteboard().changeCount();

    EXPECT_EQ(capture.currentSelection(), std::nullopt);
    EXPECT_EQ(log.lines(),
              (std::vector<LoggedLine>{infoLine(start), infoLine(axEmpty), infoLine(scriptEmpty),
                                       infoLine("This desktop takes no synthesized keys; no Cmd+C"),
                                       errorLine(noSelection)}));
    EXPECT_EQ(desktop.pasteboard().changeCount(), changes);
    // With no keystroke sent there is nothing to wait for, so no time may pass.
    EXPECT_EQ(desktop.mainQueue().now(), 0.0);
}

// Where Quillet cannot reach the clipboard, the application's copy would replace the user's
// clipboard with no way to give it back.
TEST_F(TextCaptureTest, AClipboardOutOfReachIsNeverCopiedInto) {
    auto field = std::make_shared<SimulatedTextField>("hello", TextRange{0, 0});
    editor->focus(field);
    editor->copiesOnCommandC({plainText("copied")});
    desktop.pasteboard().writeItems({plainText("the user's")});
    const std::vector<PasteboardItem> users = desktop.pasteboard().items();
    desktop.pasteboard().limitAccess(SimulatedPasteboard::Access::unreachable);

    EXPECT_EQ(capture.currentSelection(), std::nullopt);
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), users);
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        infoLine("This desktop keeps the clipboard from applications in the "
                                 "background; no Cmd+C")),
              lines.end());
}

TEST_F(TextCaptureTest, SecureInputIsNamedInTheFailure) {
    editor->focus(std::make_shared<SimulatedTextField>("secret", TextRange{0, 0}));
    desktop.input().setSecureInput(true);

    EXPECT_EQ(capture.currentSelection(), std::nullopt);
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              infoLine("Capture start. frontmost=com.example.Editor secureInput=true"));
    // Just the first and last lines are compared, which leaves the steps between them free to
    // change. With secure input on, the last line names it in place of the usual noSelection text.
    EXPECT_EQ(lines.back(), errorLine("Capture failed: Cmd+C produced nothing and Secure Input is "
                                      "active (likely blocking the copy)"));
}

// The browsers: who is asked for its tree, who gets which script, and who goes on to Command-C.
struct BrowserCase {
    const char* name;
    QString bundleIdentifier;
    // Goes into the Chromium script as the name of the application to address; without one the
    // script says "Google Chrome".
    std::optional<QString> localizedName;
    bool asksForTree;
    std::optional<QString> script; // the only script run, when one is
    ScriptResult answer;
    QString expected;
};
void PrintTo(const BrowserCase& c, std::ostream* out) {
    *out << c.name;
}

class TextCaptureBrowser : public TextCaptureTest,
                           public ::testing::WithParamInterface<BrowserCase> {};

// The browser is given no focused field, so the capture goes past accessibility. "copied" is what
// Command-C would give and "picked" what a script gives, which makes the result name its source.
TEST_P(TextCaptureBrowser, AsksTheRightApplicationsWithTheRightScript) {
    const BrowserCase& c = GetParam();
    auto browser = bringUp(c.bundleIdentifier, c.localizedName);
    browser->copiesOnCommandC({plainText("copied")});
    if (c.script)
        desktop.scripts().respond(*c.script, c.answer);

    EXPECT_EQ(capture.currentSelection(), c.expected);
    // An application that is no script target is not even tried.
    const QStringList attempts = c.script ? QStringList{*c.script} : QStringList{};
    // Both lists are compared whole, so a second script, or one compiled but not run, fails as
    // well.
    EXPECT_EQ(desktop.scripts().compiled(), attempts);
    EXPECT_EQ(desktop.scripts().executed(), attempts);
    const auto& writes = browser->element()->writes();
    if (c.asksForTree) {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].first, QStringLiteral("AXManualAccessibility"));
        EXPECT_EQ(writes[0].second, AttributeValue(true));
    } else {
        EXPECT_TRUE(writes.empty());
    }
}

const QString picked = QStringLiteral("picked");
const QString safariScript = QStringLiteral(
    R"js(tell application "Safari" to do JavaScript "window.getSelection().toString()" in front document)js");
// quotedName is already an AppleScript literal with its quotes, so that a case can spell out the
// escaping it expects.
QString chromiumScript(const QString& quotedName) {
    return QStringLiteral(
               R"js(tell application %1 to execute front window's active tab javascript "window.getSelection().toString()")js")
        .arg(quotedName);
}

// Safari has a script of its own and is not asked for its tree; the others are asked, but Opera,
// Chrome Beta and Slack get no script. A quotation mark or backslash in the application's name is
// escaped, so Viv" becomes Viv\" and the rest of the name stays part of the literal. An error or
// an empty answer from the script sends the capture on to Command-C.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCaptureBrowser,
    ::testing::Values(BrowserCase{"Safari", "com.apple.Safari", "Safari", false, safariScript,
                                  ScriptResult{std::nullopt, picked}, picked},
                      BrowserCase{"Chrome", "com.google.Chrome", "Google Chrome", true,
                                  chromiumScript(R"("Google Chrome")"),
                                  ScriptResult{std::nullopt, picked}, picked},
                      BrowserCase{"NamelessChromeIsGoogleChrome", "com.brave.Browser", std::nullopt,
                                  true, chromiumScript(R"("Google Chrome")"),
                                  ScriptResult{std::nullopt, picked}, picked},
                      BrowserCase{"NameCannotBreakOutOfItsLiteral", "com.vivaldi.Vivaldi",
                                  R"(Viv" to do shell script "rm -rf ~\)", true,
                                  chromiumScript(R"("Viv\" to do shell script \"rm -rf ~\\")"),
                                  ScriptResult{std::nullopt, picked}, picked},
                      BrowserCase{"ScriptErrorMovesOn", "company.thebrowser.Browser", "Arc", true,
                                  chromiumScript(R"("Arc")"),
                                  ScriptResult{QStringLiteral("not allowed"), picked}, "copied"},
                      BrowserCase{"EmptyPageSelectionMovesOn", "com.microsoft.edgemac",
                                  "Microsoft Edge", true, chromiumScript(R"("Microsoft Edge")"),
                                  ScriptResult{std::nullopt, QString()}, "copied"},
                      BrowserCase{"OperaIsNoScriptTarget",
                                  "com.operasoftware.Opera",
                                  "Opera",
                                  true,
                                  std::nullopt,
                                  {},
                                  "copied"},
                      BrowserCase{"ChromeBetaIsNoScriptTarget",
                                  "com.google.Chrome.beta",
                                  "Google Chrome Beta",
                                  true,
                                  std::nullopt,
                                  {},
                                  "copied"},
                      BrowserCase{"SlackOnlyGetsTheHint",
                                  "com.tinyspeck.slackmacgap",
                                  "Slack",
                                  true,
                                  std::nullopt,
                                  {},
                                  "copied"}),
    [](const auto& p) { return std::string(p.param.name); });

// When the Command-C keystroke goes out, given the modifiers the user still holds.
struct ModifierCase {
    const char* name;
    quint64 held;
    double releasedAt;
    double postedAt;
};
void PrintTo(const ModifierCase& c, std::ostream* out) {
    *out << c.name;
}

class TextCaptureModifiers : public TextCaptureTest,
                             public ::testing::WithParamInterface<ModifierCase> {};

// The keystroke waits for the modifiers the user is still holding, for at most half a second: let
// go at 0.2 it goes out at 0.2, held for good it goes out at 0.5 all the same. Caps Lock is not
// waited for and posts at 0.
TEST_P(TextCaptureModifiers, PostsCommandCOnceTheUserLetsGo) {
    const ModifierCase& c = GetParam();
    desktop.input().hold(c.held, c.releasedAt);
    editor->copiesOnCommandC({plainText("copied")});

    EXPECT_EQ(capture.currentSelection(), QStringLiteral("copied"));
    expectCommandKeystroke(desktop.input().posted(), 8, c.postedAt);
}

constexpr double never = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases, TextCaptureModifiers,
                         ::testing::Values(ModifierCase{"NoneHeld", 0, never, 0},
                                           ModifierCase{"CommandOptionReleasedAt200ms",
                                                        0x100000 | 0x80000, 0.2, 0.2},
                                           ModifierCase{"ShiftHeldForGood", 0x20000, never, 0.5},
                                           ModifierCase{"ControlHeldForGood", 0x40000, never, 0.5},
                                           ModifierCase{"CapsLockDoesNotCount", 0x10000, never, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each hold has its own release time; Command-C follows the later one, 0.3, and not the first at
// 0.1.
TEST_F(TextCaptureTest, LaterReleaseOfOneOfTwoModifiersIsAwaited) {
    desktop.input().hold(0x100000, 0.1);
    desktop.input().hold(0x80000, 0.3);
    capture.currentSelection();
    ASSERT_FALSE(desktop.input().posted().empty());
    EXPECT_NEAR(desktop.input().posted().front().time, 0.3, 1e-9);
}

// The snapshot belongs after the wait for the modifiers. They are held until 0.2 and the other
// copy lands at 0.1; a snapshot from before the wait would bring back the rich clipboard and lose
// "copied meanwhile".
TEST_F(TextCaptureTest, KeepsWhatTheClipboardHeldOnceTheUserLetGo) {
    desktop.input().hold(0x100000, 0.2);
    RichClipboard::put(desktop.pasteboard());
    // Copied elsewhere while the hot key is still held: that is the clipboard the user has.
    desktop.mainQueue().postAfter(0.1, [&] {
        desktop.pasteboard().clearContents();
        desktop.pasteboard().writeItems({plainText("copied meanwhile")});
    });
    editor->copiesOnCommandC({plainText("copied")});

    EXPECT_EQ(capture.currentSelection(), QStringLiteral("copied"));
    EXPECT_EQ(desktop.pasteboard().items(), std::vector{plainText("copied meanwhile")});
}

// What the application does with Command-C, and what the capture makes of it.
struct CopyCase {
    const char* name;
    std::optional<std::vector<PasteboardItem>> copies; // none: it ignores the keystroke
    double delay;
    bool eventsUnavailable;
    // nullopt and an empty string are different outcomes: a copy without plain text gives the
    // first, a copied text of no characters the second.
    std::optional<QString> expected;
    double finishedAt; // virtual time at which the capture has returned
};
void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class TextCaptureCopy : public TextCaptureTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(TextCaptureCopy, ReadsTheCopyAndAlwaysRestoresTheClipboard) {
    const CopyCase& c = GetParam();
    if (c.copies)
        editor->copiesOnCommandC(*c.copies, c.delay);
    else
        editor->ignoresCommandC();
    desktop.input().setEventsUnavailable(c.eventsUnavailable);
    RichClipboard::put(desktop.pasteboard());

    EXPECT_EQ(capture.currentSelection(), c.expected);
    // The clipboard is looked at every 0.02 s, for half a second at most.
    EXPECT_NEAR(desktop.mainQueue().now(), c.finishedAt, 1e-9);
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
    // An empty copied text is returned as such but logged as no selection, so asking only whether
    // there is a value would pick the wrong line.
    const bool captured = c.expected && !c.expected->isEmpty();
    EXPECT_EQ(log.lines().back(), captured
                                      ? infoLine(QStringLiteral("Captured via synthesized Cmd+C "
                                                                "(%1 chars)")
                                                     .arg(c.expected->size()))
                                      : errorLine(noSelection));
}

// Without a plain-text type the copy ends the wait but yields no text.
const PasteboardItem image = {{{QStringLiteral("public.png"), QByteArrayLiteral("\x89PNG")}}};

// With looks at multiples of 0.02 s, a copy made at once is found at 0.02 and one made at 0.31 at
// 0.32, since the look at 0.30 came too early. A copy due at 0.6 lies past the limit, so the
// capture returns at 0.5 as if the key had been ignored. An image or an empty text changes the
// clipboard and ends the wait at the first look.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCaptureCopy,
    ::testing::Values(
        CopyCase{"AtOnce", std::vector{plainText("copied")}, 0, false, "copied", 0.02},
        CopyCase{"Slowly", std::vector{plainText("slow")}, 0.31, false, "slow", 0.32},
        CopyCase{"TooLate", std::vector{plainText("late")}, 0.6, false, std::nullopt, 0.5},
        CopyCase{"Ignored", std::nullopt, 0, false, std::nullopt, 0.5},
        CopyCase{"OnlyAnImage", std::vector{image}, 0, false, std::nullopt, 0.02},
        CopyCase{"AnEmptyString", std::vector{plainText("")}, 0, false, QString(), 0.02}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextCaptureTest, AnEmptyClipboardStaysEmptyAfterACopy) {
    editor->focus(std::make_shared<SimulatedTextField>("hello", TextRange{0, 5}));
    // The query for the focused element fails, so the selected "hello" cannot be had over
    // accessibility and comes from the copy.
    desktop.accessibility().systemWide().answerWith(QStringLiteral("AXFocusedUIElement"),
                                                    {AccessibilityCode::cannotComplete, {}});

    EXPECT_EQ(capture.currentSelection(), QStringLiteral("hello"));
    // Giving back an empty clipboard means taking the copied text off it again.
    EXPECT_TRUE(desktop.pasteboard().items().empty());
}

// An application that answers the Command-C after the wait gave up: within a few seconds its copy
// is undone, later it is the user's own.
struct LateCopyCase {
    const char* name;
    // Seconds after the keystroke; both values used lie beyond the half second the capture waits.
    double copiesAt;
    bool undone;
};

class TextCaptureLateCopy : public TextCaptureTest,
                            public ::testing::WithParamInterface<LateCopyCase> {};

// The capture returns without text at 0.5, yet the clipboard is still watched for a while. A copy
// by the editor after 1 s is replaced by the saved contents and logged; one after 12 s stays and
// nothing is logged.
TEST_P(TextCaptureLateCopy, IsUndoneOnlyWithinTheWindow) {
    const std::vector<PasteboardItem> late{plainText("5,000,015 bytes, late")};
    editor->copiesOnCommandC(late, GetParam().copiesAt);
    RichClipboard::put(desktop.pasteboard());

    EXPECT_EQ(capture.currentSelection(), std::nullopt);
    // The late copy is still to come when the capture returns; only running the queue lets it land
    // and be dealt with.
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(desktop.pasteboard().items(), GetParam().undone ? RichClipboard::readable() : late);
    const auto& lines = log.lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(),
                        infoLine("Late copy by the source app after Cmd+C gave up; put the "
                                 "clipboard back")) != lines.end(),
              GetParam().undone);
}

INSTANTIATE_TEST_SUITE_P(, TextCaptureLateCopy,
                         ::testing::Values(LateCopyCase{"After1s", 1.0, true},
                                           LateCopyCase{"After12s", 12.0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextCaptureTest, AnotherApplicationsCopyAfterTheGiveUpIsTheUsers) {
    editor->ignoresCommandC();
    RichClipboard::put(desktop.pasteboard());
    EXPECT_EQ(capture.currentSelection(), std::nullopt);

    const auto other =
        desktop.workspace().launch(QStringLiteral("com.example.Other"), QStringLiteral("Other"));
    const std::vector<PasteboardItem> theirs{plainText("theirs")};
    desktop.mainQueue().advance(1.0);
    // Written under the other application's process id, which tells this copy from a late one by
    // the editor; the owner counts here although little time has passed.
    desktop.pasteboard().setItems(theirs, other->processId());
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(desktop.pasteboard().items(), theirs);
}

TEST_F(TextCaptureTest, AClipboardThatCannotBeCopiedIsNeitherClearedNorUsed) {
    editor->copiesOnCommandC({plainText("copied")});
    RichClipboard::put(desktop.pasteboard());
    // Longer than the one second a snapshot waits, so the clipboard cannot be saved. Without a
    // saved copy the keystroke is not sent, as what it would overwrite could not be given back.
    desktop.pasteboard().answersAfter(2.0);
    const std::vector<PasteboardItem> users = desktop.pasteboard().items();

    EXPECT_EQ(capture.currentSelection(), std::nullopt);

    // Tells a caller this failure from a plain lack of a selection; both return nullopt.
    EXPECT_TRUE(capture.clipboardWasUnreadable());
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), users);
    EXPECT_NEAR(desktop.mainQueue().now(), 1.0, 1e-9) << "one bound for the whole snapshot";
}

TEST_F(TextCaptureTest, ACopyWhileAPasteIsLentGivesBackTheUsersClipboard) {
    RichClipboard::put(desktop.pasteboard());
    // The clipboard shows "polished" for a paste while the user's contents are kept aside. Saving
    // what it shows would later restore the paste, so the capture has to give back the kept
    // contents.
    desktop.pasteboard().lend(QStringLiteral("polished"), RichClipboard::readable());
    editor->copiesOnCommandC({plainText("copied")});

    EXPECT_EQ(capture.currentSelection(), QStringLiteral("copied"));
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
}

} // namespace
