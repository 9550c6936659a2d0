/*
 * Drives the polish coordinator through whole flows on a simulated desktop: a trigger captures the
 * selection, a scripted engine gets the trimmed text, and the rewrite goes back into the field,
 * onto the clipboard or into an alert. The tests play the engine by yielding, finishing or failing
 * a request, and play the user through alert answers, focus changes and the preview's view model.
 * Time is the simulated queue's, so delays are checked to the millisecond, and draining the queue
 * runs whatever is still due. Tables of cases cover the conditions that lead to different alerts
 * or timings. Expected alerts are compared whole, wording included.
 */
#include "Workflow/PolishCoordinator.h"

#include "Core/BusyCount.h"
#include "Engine/PolishEngine.h"
#include "Overlay/OverlayViewModel.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedLanguageModel.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedSyntheticInput.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Settings/Settings.h"
#include "Text/AppFocusTracker.h"
#include "Text/TextReplace.h"
#include "support/LogCapture.h"
#include "support/RichClipboard.h"
#include "support/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTemporaryDir>

namespace {

using Choice = Settings::EngineChoice;
using Reason = LanguageModel::UnavailableReason;

// Builds the line expected in the log at info level; error() does the same at critical level.
// Comparing whole LoggedLine values checks the channel and the level too, where messages() gives
// only the texts of one channel.
LoggedLine info(const char* channel, const QString& message) {
    return {QString::fromLatin1(channel), QtInfoMsg, message};
}
LoggedLine error(const char* channel, const QString& message) {
    return {QString::fromLatin1(channel), QtCriticalMsg, message};
}

// The plain notice of a flow, titled with the program's name and listing no buttons. The empty
// list is part of the comparison, so an alert that named a button would not match.
Alert flowAlert(const QString& text) {
    return {"Quillet", text, AlertStyle::informational, {}};
}

// The order of the buttons matters to the tests, which answer by position: firstButton opens the
// settings and secondButton opens nothing.
const Alert accessibilityPrompt{
    "Accessibility access needed",
    "Quillet needs the desktop's accessibility service to read and replace your selected "
    "text.\n\nTurn it on in your desktop's settings under Accessibility, or run: gsettings set "
    "org.gnome.desktop.interface toolkit-accessibility true\n\nApplications that were already "
    "open may need to be restarted before Quillet can read them.",
    AlertStyle::warning,
    {"Open Settings", "Cancel"}};
// Shares its title with keystrokesUnavailableAlert but gives another cause. In both cases the
// rewrite waits on the clipboard; each NoKeystrokeCase points at one of the two.
const Alert secureInputAlert{
    "Couldn't paste the polished text automatically",
    "Another application is holding the keyboard, which blocks apps from typing or pasting on "
    "your behalf. It's normally a password or login prompt, but some apps keep the keyboard "
    "grabbed by mistake.\n\nYour polished text is on the clipboard — just press Ctrl+V to paste "
    "it.\n\nTo stop this from happening again, close whatever holds the keyboard: a password "
    "prompt, a screen locker, or a virtual-machine or remote-desktop window that captured it.",
    AlertStyle::warning,
    {}};
const Alert keystrokesUnavailableAlert{
    "Couldn't paste the polished text automatically",
    "This desktop doesn't let apps type or paste on your behalf, and the app you were in doesn't "
    "take text from Quillet directly.\n\nThe polished text is on your clipboard - press Ctrl+V to "
    "paste it.",
    AlertStyle::warning,
    {}};
// The three guidance alerts follow the reason the on-device model gives for being unavailable. The
// first two offer settings to open; notEligibleGuidance has a lone OK, which opens nothing.
const Alert notEnabledGuidance{
    "Turn on Apple Intelligence",
    "Quillet rewrites your text on-device using Apple Intelligence, but it's currently turned "
    "off.\n\nTurn it on in your desktop's settings, then try again.\n\nPrefer not to use it? You "
    "can switch the engine to a local Ollama model from the tray icon.",
    AlertStyle::warning,
    {"Open Settings", "Not Now"}};
const Alert modelNotReadyGuidance{
    "Apple Intelligence is getting ready",
    "Apple Intelligence is on, but it's still downloading or preparing its on-device model. This "
    "can take a few minutes after you first enable it or update your system.\n\nWait a little "
    "and try again. You can check progress in your desktop's settings.",
    AlertStyle::warning,
    {"Open Settings", "Not Now"}};
const Alert notEligibleGuidance{
    "Apple Intelligence isn't available on this computer",
    "This computer doesn't support Apple Intelligence (it needs Apple silicon and a supported "
    "region and language).\n\nYou can still use Quillet with a local model: install Ollama from "
    "https://ollama.com, then set the engine to Ollama from the tray icon.",
    AlertStyle::warning,
    {"OK"}};
const QString noSelectionText = "Select some text first, then trigger Polish Text.";
const QString emptyResultText = "Couldn't polish the text (the engine returned nothing). Try "
                                "again, or switch engine/tone from the tray menu.";
// Compared with the addresses the workspace was asked to open: this one after the first button of
// the accessibility prompt, modelPane after the first button of the model guidance.
const QUrl accessibilityPane(
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
const QUrl modelPane("x-apple.systempreferences:com.apple.Siri-Settings.extension");

// The whole selection, blank lines included, gives way to the rewrite.
const QString originalValue = "Say:\n\ni has a apple.\n\nBye";
// The field's selection starts at 4 and is 18 long: two line breaks, the 14 characters of the
// sentence, two more line breaks. The engine gets the trimmed 14, yet all 18 are replaced, so the
// rewrite stands directly between "Say:" and "Bye".
const QString replacedValue = "Say:I have an apple.Bye";

// An error the engines do not raise themselves: only a generic description.
class PlainError final : public Error {
public:
    // Says nothing about engines, so PolishFailure can show that the coordinator passes on
    // whatever description() gives.
    QString description() const override { return "The operation couldn't be completed."; }
};

// A clipboard holding `text` alone, as a leaving on the clipboard writes it.
std::vector<PasteboardItem> onlyText(const QString& text) {
    // One item with one type. Comparing the pasteboard with this also shows leftovers of the
    // user's own clipboard, which a look at the string alone would miss.
    return {PasteboardItem{{{Pasteboard::plainTextType, text.toUtf8()}}}};
}

// A desktop with an editor in front whose field has "i has a apple." selected between blank
// lines, a user's clipboard, and a coordinator over scripted engines with Ollama chosen.
class PolishCoordinatorTest : public testing::Test {
protected:
    void SetUp() override {
        // Choosing Ollama keeps the on-device model's availability out of these tests; Readiness
        // sets a choice of its own for each case.
        settings.setEngineChoice(Choice::ollama);
        settings.setDefaultTone(Tone::professional);
        editor->focus(field);
        desktop.workspace().bringToFront(editor);
        RichClipboard::put(desktop.pasteboard());
        // Taken after the put, so it is the state a flow must leave behind when it does not need
        // the clipboard. Flows that copy or paste and then give the clipboard back are compared
        // with RichClipboard::readable() instead, since only what can be read can be restored.
        userClipboard = desktop.pasteboard().items();
    }

    SimulatedMainQueue& queue() { return desktop.mainQueue(); }
    // A copy of what has been shown so far. Alerts that open later are not in it, so call it again
    // after serving the queue.
    std::vector<Alert> alerts() { return desktop.alerts().shownAlerts(); }
    const ScriptedRequests& requests() const { return *provider->requests; }
    // Serves the queue, worker threads included, until request `index` has been made.
    ScriptedRequest& request(std::size_t index) {
        // A request appears only once the flow's posted step has run, so waiting is part of
        // asking. Both checks are needed: EXPECT records the failure and the throw ends the test,
        // which ASSERT cannot do in a function that returns a value. The list holds pointers, so a
        // reference kept from here stays good when more requests arrive.
        EXPECT_TRUE(queue().runUntil([&] { return requests().size() > index; }));
        if (requests().size() <= index)
            throw std::runtime_error("no such request");
        return *requests()[index];
    }
    OverlayViewModel& preview() {
        // Looks up the current panel on each call and throws when there is none, so a test stops
        // here instead of going through a null pointer. Accepting or cancelling closes the panel,
        // so do not keep the result across either.
        EXPECT_NE(coordinator.previewPanel(), nullptr);
        if (!coordinator.previewPanel())
            throw std::runtime_error("no preview");
        return coordinator.previewPanel()->viewModel();
    }
    void bringQuilletToFront() {
        desktop.workspace().bringToFront(desktop.workspace().ownApplication());
    }
    std::vector<QString> messages(const char* channel) const {
        return log.messages(QString::fromLatin1(channel));
    }

    // Members are built in this order and destroyed in reverse. The desktop comes first, so its
    // services exist before the coordinator and the editor and go after them. The coordinator is
    // given settings, tracker and provider, so it has to follow all three.
    SimulatedDesktop desktop;
    LogCapture log;
    QTemporaryDir folder;
    // Kept in a temporary folder, so a test neither reads nor changes the settings of whoever runs
    // it. The folder has to be declared first, for its path.
    Settings settings{folder.filePath("Quillet.conf")};
    // Not started here: a test that depends on which applications came to the front calls start()
    // itself.
    AppFocusTracker tracker;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    PolishCoordinator coordinator{settings, tracker, provider};
    std::shared_ptr<SimulatedApplication> editor =
        desktop.workspace().launch(QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    // "Say:" then the selection, with a blank line on each side.
    std::shared_ptr<SimulatedTextField> field =
        std::make_shared<SimulatedTextField>(originalValue, TextRange{4, 18});
    std::vector<PasteboardItem> userClipboard;
};

// Runs the preview flow from end to end: capture, engine, accept, return to the editor, write. It
// accepts only after Quillet has come to the front, so the return has to be asked for and both the
// retry and the settle time count.
TEST_F(PolishCoordinatorTest, PreviewFlowReplacesTheSelectionOnceTheEditorIsBackInFront) {
    coordinator.polishFromHotKey();
    ScriptedRequest& rewrite = request(0);
    EXPECT_EQ(rewrite.text, "i has a apple.") << "trimmed before the engine sees it";
    EXPECT_EQ(rewrite.tone, Tone::professional);
    EXPECT_EQ(preview().originalText(), "i has a apple.");
    EXPECT_EQ(messages("polish"),
              (std::vector<QString>{"Trigger: polish+preview",
                                    "Captured selection (14 chars) from com.example.Editor"}));

    rewrite.producer.yield("I have an apple.");
    rewrite.producer.finish();
    queue().runUntilIdle();
    ASSERT_TRUE(preview().canAccept());

    // The panel took the focus; Return accepts.
    bringQuilletToFront();
    const double acceptedAt = queue().now();
    preview().accept();
    EXPECT_EQ(coordinator.previewPanel(), nullptr);
    EXPECT_EQ(desktop.workspace().yieldedTo(), (std::vector<qint64>{editor->processId()}));
    EXPECT_EQ(editor->activationRequestCount(), 1);

    // Back in front after one request and one retry interval, then settled for 0.12 s.
    queue().advance(0.03 + 0.12 - 0.001);
    EXPECT_EQ(field->value(), originalValue);
    queue().advance(0.002);
    EXPECT_EQ(field->value(), replacedValue);
    // Accepting and writing take no simulated time of their own, so the clock has moved by exactly
    // the two steps, 0.149 + 0.002.
    EXPECT_NEAR(queue().now() - acceptedAt, 0.151, 1e-9);
    EXPECT_EQ(messages("replace").front(), "Source app com.example.Editor is frontmost; replacing");
    queue().runUntilIdle();
    // This field takes the text directly, so the clipboard must end as the user left it, in every
    // type and not just the readable ones.
    EXPECT_EQ(desktop.pasteboard().items(), userClipboard);
    EXPECT_TRUE(alerts().empty());
}

// The preview opens with the changes shown or hidden as the user last left them.
TEST_F(PolishCoordinatorTest, ThePreviewRemembersWhetherItShowsTheChanges) {
    coordinator.polishFromHotKey();
    request(0);
    // Shown by default. Turning the changes off goes straight to the settings, which is where the
    // second preview finds it. Cancelling between the two closes the first card, so the second
    // trigger has to open a new one.
    EXPECT_TRUE(preview().showChanges());
    preview().setShowChanges(false);
    EXPECT_FALSE(settings.showChanges());
    preview().cancel();

    coordinator.polishFromHotKey();
    request(1);
    EXPECT_FALSE(preview().showChanges());
}

// The preview offers the user's own tones, and starts in one when it is the default.
TEST_F(PolishCoordinatorTest, ThePreviewOffersTheCustomTonesAndStartsInTheDefaultOne) {
    const Tone reminder = Tone::custom("Reminder", "Make it a polite reminder.");
    settings.setCustomTones({reminder});
    settings.setDefaultTone(reminder);
    coordinator.polishFromHotKey();
    EXPECT_EQ(request(0).tone, reminder);
    // Four tones are built in, so one custom tone makes five, and the user's own come last.
    ASSERT_EQ(preview().tones().size(), 5u);
    EXPECT_EQ(preview().tones().back(), reminder);
}

TEST_F(PolishCoordinatorTest, InstantWritesTheCleanedLastOfThreeGrowingSnapshots) {
    std::vector<bool> busy;
    // Records each report in order, so the test can check that busy and idle were reported once
    // each, and not just how it ended.
    coordinator.onBusyChanged = [&](bool working) { busy.push_back(working); };
    coordinator.polishInstant();
    ScriptedRequest& rewrite = request(0);
    EXPECT_EQ(coordinator.previewPanel(), nullptr) << "no panel";
    EXPECT_EQ(busy, (std::vector<bool>{true}));

    rewrite.producer.yield("Sure!");
    rewrite.producer.yield("Sure! Here's the polished version:");
    rewrite.producer.yield("Sure! Here's the polished version:\n\nI have an apple.");
    rewrite.producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(field->value(), replacedValue);
    EXPECT_EQ(desktop.pasteboard().items(), userClipboard);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(editor->activationRequestCount(), 0) << "already in front";
    EXPECT_EQ(messages("polish").front(), "Trigger: instant polish+replace");
    EXPECT_EQ(messages("engine"),
              (std::vector<QString>{"Instant polish via Scripted, tone=professional",
                                    "Polished OK (16 chars); replacing"}));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(PolishCoordinatorTest, TwoQuickInstantTriggersReplaceOnlyWithTheSecondRun) {
    // BusyCount turns the runs' separate reports into one state. The second run reports busy
    // before the first reports idle, so true, true, false still leaves one run counted and the
    // indicator stays on; the fourth report brings it to zero. That is why shown ends with two
    // entries while reports has four.
    BusyCount count;
    std::vector<bool> reports;
    std::vector<bool> shown;
    QObject::connect(&count, &BusyCount::busyChanged, [&](bool busy) { shown.push_back(busy); });
    coordinator.onBusyChanged = [&](bool busy) {
        reports.push_back(busy);
        count.report(busy);
    };

    coordinator.polishInstant();
    ScriptedRequest& first = request(0);
    first.producer.yield("First draft");
    queue().runUntilIdle();
    coordinator.polishInstant();
    ScriptedRequest& second = request(1);
    EXPECT_TRUE(first.terminated) << "the first run's engine work is cancelled";
    EXPECT_EQ(reports, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(count.isBusy()) << "the second run still works";

    first.producer.finish(); // too late: nothing more reaches the cancelled run
    second.producer.yield("I have an apple.");
    second.producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(reports, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(field->value(), replacedValue);
    EXPECT_EQ(messages("replace").front(), "Source app com.example.Editor is frontmost; replacing");
    const std::vector<QString> engineLog = messages("engine");
    // The field would look the same if the text had been written twice, so the log is counted to
    // show that a single run got as far as replacing.
    EXPECT_EQ(std::count(engineLog.begin(), engineLog.end(), "Polished OK (16 chars); replacing"),
              1);
    EXPECT_TRUE(alerts().empty());
}

struct EmptyResultCase {
    const char* name;
    // What the engine yields before it finishes. The first case is blank as it stands; the second
    // is blank only once cleaning has taken the draft tags off, so the check for an empty result
    // has to come after cleaning.
    QString reply;
};

class EmptyResult : public PolishCoordinatorTest,
                    public testing::WithParamInterface<EmptyResultCase> {};

TEST_P(EmptyResult, ShowsTheEmptyResultAlertAndReplacesNothing) {
    std::vector<bool> busy;
    coordinator.onBusyChanged = [&](bool working) { busy.push_back(working); };
    std::vector<bool> busyWhenShown;
    // Copies the reports as they stand when the alert opens. A run that went idle before telling
    // the user would already have {true, false} here.
    desktop.alerts().whenShown([&](const Alert&) { busyWhenShown = busy; });
    coordinator.polishInstant();
    ScriptedRequest& rewrite = request(0);
    rewrite.producer.yield(GetParam().reply);
    rewrite.producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(busyWhenShown, (std::vector<bool>{true})) << "still busy while the alert shows";
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(alerts(), (std::vector<Alert>{flowAlert(emptyResultText)}));
    EXPECT_EQ(field->value(), originalValue);
    EXPECT_EQ(messages("engine").back(), "Engine returned empty result");
    // Checks the level as well, and that no channel logged anything afterwards.
    EXPECT_EQ(log.lines().back(), error("engine", "Engine returned empty result"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyResult,
                         testing::Values(EmptyResultCase{"WhitespaceOnly", " \n\t "},
                                         EmptyResultCase{"CleanedAway", "<draft> \n </draft>"}),
                         [](const testing::TestParamInfo<EmptyResultCase>& info) {
                             return info.param.name;
                         });

// failure is what the engine ends the stream with, and message the description expected of it. The
// same message must come out twice: after "Couldn't polish the text: " in the alert and after
// "Polish failed: " in the log.
struct FailureCase {
    const char* name;
    ErrorPtr failure;
    QString message;
};

class PolishFailure : public PolishCoordinatorTest,
                      public testing::WithParamInterface<FailureCase> {};

TEST_P(PolishFailure, ShowsTheErrorsOwnText) {
    std::vector<bool> busy;
    coordinator.onBusyChanged = [&](bool working) { busy.push_back(working); };
    coordinator.polishInstant();
    // Fails before any text has come. The run must still report idle, or the busy indicator would
    // stay on.
    request(0).producer.fail(GetParam().failure);
    queue().runUntilIdle();

    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "idle again after the failure";
    EXPECT_EQ(alerts(),
              (std::vector<Alert>{flowAlert("Couldn't polish the text: " + GetParam().message)}));
    EXPECT_EQ(log.lines().back(), error("engine", "Polish failed: " + GetParam().message));
    EXPECT_EQ(field->value(), originalValue);
}

// One error has wording of its own, with HTTP 500 named in it, and the other just a general
// description. Together they show that the text comes from the error and does not depend on its
// type.
INSTANTIATE_TEST_SUITE_P(Cases, PolishFailure,
                         testing::Values(FailureCase{"EngineError", EngineError::http(500),
                                                     "The local model request failed (HTTP 500)."},
                                         FailureCase{"GenericError", std::make_shared<PlainError>(),
                                                     "The operation couldn't be completed."}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return info.param.name;
                         });

// Every flow's own step starts on a later turn of the main queue, never inside its trigger.
TEST_F(PolishCoordinatorTest, AFlowStartsItsStepOnTheNextTurnOfTheMainQueue) {
    const std::vector<std::pair<const char*, std::function<void()>>> triggers{
        {"preview", [&] { coordinator.polishFromHotKey(); }},
        {"instant", [&] { coordinator.polishInstant(); }},
        {"handed in", [&] { coordinator.polish("i has a apple."); }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        // Other work may already be queued, so the count is taken first. Each trigger must add
        // exactly one task and show nothing, neither a panel nor a busy report, until that task
        // runs.
        const std::size_t before = queue().pendingCount();
        std::vector<bool> busy;
        coordinator.onBusyChanged = [&](bool working) { busy.push_back(working); };
        trigger();
        EXPECT_EQ(coordinator.previewPanel(), nullptr);
        EXPECT_TRUE(busy.empty());
        EXPECT_EQ(queue().pendingCount(), before + 1);
        queue().runUntilIdle();
        // The preview and handed-in flows show themselves by a panel, the instant one by its busy
        // report. Either proves that the posted step has run.
        EXPECT_TRUE(coordinator.previewPanel() || !busy.empty());
        if (coordinator.previewPanel())
            preview().cancel();
        queue().runUntilIdle();
    }
}

TEST_F(PolishCoordinatorTest, AnEnginesOwnCancellationEndsTheInstantRunSilently) {
    std::vector<bool> busy;
    coordinator.onBusyChanged = [&](bool working) { busy.push_back(working); };
    coordinator.polishInstant();
    request(0).producer.yield("I have");
    request(0).producer.fail(std::make_shared<CancellationError>());
    queue().runUntilIdle();

    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(messages("engine"),
              (std::vector<QString>{"Instant polish via Scripted, tone=professional"}));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(field->value(), originalValue);
}

// The second trigger comes before the first run has its engine.
TEST_F(PolishCoordinatorTest, AnInstantRunCancelledWhileWaitingForItsEngineNeverStreams) {
    std::vector<bool> busy;
    coordinator.onBusyChanged = [&](bool working) { busy.push_back(working); };
    coordinator.polishInstant();
    coordinator.polishInstant();
    // Both triggers came before the queue was served, so the first run is overtaken before it has
    // asked for anything. Request 0 therefore belongs to the second run. Each run still reports
    // busy and idle once, which keeps the four reports below in pairs.
    ScriptedRequest& only = request(0);
    only.producer.yield("I have an apple.");
    only.producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(requests().size(), 1u) << "the cancelled run asked its engine for nothing";
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(field->value(), replacedValue);
    const std::vector<QString> engineLog = messages("engine");
    EXPECT_EQ(std::count(engineLog.begin(), engineLog.end(), "Polished OK (16 chars); replacing"),
              1);
}

TEST_F(PolishCoordinatorTest, InstantClosesAnOpenPreviewAndReplaces) {
    coordinator.polishFromHotKey();
    request(0).producer.yield("Something else.");
    queue().runUntilIdle();
    ASSERT_NE(coordinator.previewPanel(), nullptr);

    // The editor is still in front here, which lets the instant trigger through. With the card in
    // front the same key is ignored, as TheHotKeysWithThePreviewInFrontBringNothingNew shows.
    coordinator.polishInstant();
    request(1).producer.yield("I have an apple.");
    request(1).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(coordinator.previewPanel(), nullptr);
    EXPECT_TRUE(request(0).terminated);
    EXPECT_EQ(field->value(), replacedValue);
}

TEST_F(PolishCoordinatorTest, InstantChecksAccessibilityAgainBeforeWriting) {
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    queue().runUntilIdle();
    // Trust is withdrawn after the text has come but before the stream ends. The check at capture
    // has passed by then, so only a second one before writing can notice. It comes before the
    // return to the source, which is why nothing has been yielded to the editor either.
    desktop.accessibility().setTrusted(false);
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(), (std::vector<Alert>{accessibilityPrompt}));
    EXPECT_EQ(field->value(), originalValue);
    EXPECT_TRUE(desktop.workspace().yieldedTo().empty());
}

// The log counts characters as the user sees them, not UTF-16 units.
TEST_F(PolishCoordinatorTest, TheCapturedCountIsInCharacters) {
    // One visible character made of two code points, each a surrogate pair: 4 UTF-16 units. The
    // rest is a space, "ok", a space and an e with a combining accent: 6 units but 5 characters.
    // The log must therefore say 6 where size() is 10. The selected range itself is given in
    // UTF-16 units.
    const QString thumbsUpDark = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString text = thumbsUpDark + QStringLiteral(u" ok e\u0301");
    editor->focus(std::make_shared<SimulatedTextField>(text, TextRange{0, text.size()}));
    coordinator.polishFromHotKey();
    // Read without serving the queue: a field that can be read directly is captured inside the
    // trigger, and only the step after it waits for the next turn.
    EXPECT_EQ(messages("polish").at(1), "Captured selection (6 chars) from com.example.Editor");
}

TEST_F(PolishCoordinatorTest, AWhitespaceSelectionIsNoSelection) {
    // The selection covers the four blanks between a and b. Trimmed it is empty, and both hot keys
    // must treat that as nothing selected instead of sending an empty text to the engine.
    auto blank = std::make_shared<SimulatedTextField>("a \n\t b", TextRange{1, 4});
    editor->focus(blank);
    coordinator.polishFromHotKey();
    coordinator.polishInstant();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(),
              (std::vector<Alert>{flowAlert(noSelectionText), flowAlert(noSelectionText)}));
    EXPECT_EQ(messages("polish"),
              (std::vector<QString>{"Trigger: polish+preview", "No selection captured",
                                    "Trigger: instant polish+replace", "No selection captured"}));
    EXPECT_TRUE(requests().empty());
}

TEST_F(PolishCoordinatorTest, AClipboardThatCannotBeSavedIsLeftAloneAndSaysWhatToDo) {
    // Nothing readable through accessibility: only a copy could read the selection, and the
    // clipboard's owner does not let it be saved first.
    editor->focus(nullptr);
    // The owner would need 10 s to hand its content over. A copy would overwrite a clipboard that
    // has not been saved, so the capture gives up and points to the tray item, which needs no copy
    // made by Quillet.
    desktop.pasteboard().answersAfter(10);
    coordinator.polishFromHotKey();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(),
              (std::vector<Alert>{flowAlert(
                  "Couldn't read the selection without risking your clipboard. Copy "
                  "the text yourself and use Polish Clipboard Text from the tray menu.")}));
    EXPECT_EQ(desktop.pasteboard().items(), userClipboard);
    EXPECT_TRUE(requests().empty());
}

TEST_F(PolishCoordinatorTest, WithoutAccessibilityTheTriggersPromptAndGoNoFurther) {
    desktop.accessibility().setTrusted(false);
    // Scripted before the trigger, because the prompt is shown and answered inside it: the
    // settings address is checked right after the call, with the queue not yet served.
    desktop.alerts().answerNext(Alerts::firstButton); // Open Settings
    coordinator.polishFromHotKey();
    EXPECT_EQ(desktop.workspace().openAttempts(), QList<QUrl>{accessibilityPane});

    desktop.alerts().answerNext(Alerts::secondButton); // Cancel
    coordinator.polishInstant();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(), (std::vector<Alert>{accessibilityPrompt, accessibilityPrompt}));
    EXPECT_EQ(desktop.workspace().openAttempts(), QList<QUrl>{accessibilityPane})
        << "Cancel opens nothing";
    // The whole log over all channels, so a capture line or an engine line after the prompt would
    // show.
    EXPECT_EQ(log.lines(),
              (std::vector<LoggedLine>{info("polish", "Trigger: polish+preview"),
                                       error("polish", "Accessibility not trusted; prompting"),
                                       info("polish", "Trigger: instant polish+replace"),
                                       error("polish", "Accessibility not trusted; prompting")}));
    EXPECT_TRUE(requests().empty());
}

TEST_F(PolishCoordinatorTest, AccessibilityRevokedWhileAPreviewIsOpenPromptsOnReplace) {
    coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    // The capture was allowed, so only a check at the moment of accepting can notice the change.
    // The card closes all the same, and the editor is not brought back for a write that will not
    // come.
    desktop.accessibility().setTrusted(false);
    preview().accept();
    queue().runUntilIdle();

    EXPECT_EQ(coordinator.previewPanel(), nullptr);
    EXPECT_EQ(alerts(), (std::vector<Alert>{accessibilityPrompt}));
    EXPECT_EQ(field->value(), originalValue);
    EXPECT_TRUE(desktop.workspace().yieldedTo().empty());
}

TEST_F(PolishCoordinatorTest, CancelClosesThePreviewAndReplacesNothing) {
    coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    // The stream is still open at this point, so cancelling has to end the engine's work as well
    // as close the card; terminated shows that it does.
    preview().cancel();
    queue().runUntilIdle();

    EXPECT_EQ(coordinator.previewPanel(), nullptr);
    EXPECT_TRUE(request(0).terminated);
    EXPECT_EQ(field->value(), originalValue);
}

// Every trigger, arriving inside the copy wait of a slow capture (0.2 s for the Command-C).
TEST_F(PolishCoordinatorTest, ATriggerDuringACaptureIsLoggedAndIgnored) {
    const std::vector<std::pair<const char*, std::function<void()>>> triggers{
        {"preview", [&] { coordinator.polishFromHotKey(); }},
        {"instant", [&] { coordinator.polishInstant(); }},
        {"handed in", [&] { coordinator.polish("other text"); }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        // Each round starts without a card and with an empty log, so the count of ignored triggers
        // below is the round's own.
        if (coordinator.previewPanel())
            preview().cancel();
        queue().runUntilIdle();
        log.clear();
        // An element without a selection makes the capture fall back to the copy key, and the 0.2
        // s keep it waiting for the result. The trigger posted for 0.05 s lands inside that wait,
        // because the queue goes on being served while the capture is under way.
        editor->focus(std::make_shared<SimulatedElement>()); // no accessible selection
        editor->copiesOnCommandC(
            {PasteboardItem{{{QString::fromLatin1(Pasteboard::plainTextType), "i has a apple."}}}},
            0.2);
        queue().postAfter(0.05, trigger);

        coordinator.polishFromHotKey();
        queue().runUntilIdle();

        // Compared with readable() and not with userClipboard, because the copy overwrote the
        // clipboard and it was put back from what could be read of it.
        EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable())
            << "the user's clipboard comes back whole";
        EXPECT_EQ(preview().originalText(), "i has a apple.");
        const std::vector<QString> logged = messages("polish");
        EXPECT_EQ(std::count(logged.begin(), logged.end(),
                             "Trigger ignored: a capture or replacement is running"),
                  1);
        EXPECT_TRUE(alerts().empty());
    }
    EXPECT_EQ(requests().size(), 3u) << "one rewrite per capture, none for an ignored trigger";
}

TEST_F(PolishCoordinatorTest, ATriggerDuringAReplacementIsIgnored) {
    // A paste, whose Command-V waits 0.5 s for a Shift the user keeps holding.
    field->setSettable("AXSelectedText", false);
    // Direct writing is switched off above, so the rewrite has to be pasted. The held key delays
    // the keystroke, which keeps the replacement open long enough for another trigger to arrive.
    desktop.input().hold(0x20000);
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    // Lands 0.2 s after the settle, while the paste is still in its wait of 0.5 s. The engine is
    // done by then, so it is the replacement and not the rewrite that turns the trigger away.
    queue().postAfter(PolishCoordinator::settleDelay + 0.2,
                      [&] { coordinator.polishFromHotKey(); });
    queue().runUntilIdle();

    EXPECT_EQ(field->value(), replacedValue);
    EXPECT_EQ(messages("polish").back(), "Trigger ignored: a capture or replacement is running");
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
}

// A burst of handed-in texts while a preview is open: the latest shows, in the same card, and only
// its run reaches the engine.
TEST_F(PolishCoordinatorTest, TextHandedInWhileAPreviewIsOpenReplacesTheCardsTextAndRun) {
    coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    queue().runUntilIdle();
    // The addresses of the card and its window are kept to show that both are reused. A preview
    // that was closed and opened again could show the same text and would pass a check of the text
    // alone.
    OverlayPanel* const card = coordinator.previewPanel();
    QQuickWindow* const window = &card->window();

    // The calls share one waiting task that takes the latest text. A thousand of them therefore
    // add one task, and once it has run there is one new request, for "call 1000".
    const std::size_t pending = queue().pendingCount();
    for (int call = 1; call <= 1000; ++call)
        coordinator.polish(QString("call %1").arg(call));
    EXPECT_EQ(queue().pendingCount(), pending + 1) << "one task waits for them all";
    queue().runUntilIdle();

    EXPECT_EQ(coordinator.previewPanel(), card);
    EXPECT_EQ(&coordinator.previewPanel()->window(), window);
    EXPECT_EQ(preview().originalText(), "call 1000");
    EXPECT_EQ(preview().polishedText(), "") << "a new run";
    EXPECT_TRUE(request(0).terminated);
    ASSERT_EQ(requests().size(), 2u) << "the queued calls coalesce";
    EXPECT_EQ(request(1).text, "call 1000");

    // And a hot key with the editor in front does the same with the selection.
    coordinator.polishFromHotKey();
    queue().runUntilIdle();
    EXPECT_EQ(&coordinator.previewPanel()->window(), window);
    EXPECT_EQ(preview().originalText(), "i has a apple.");
    EXPECT_TRUE(request(1).terminated);
    ASSERT_EQ(requests().size(), 3u);
}

TEST_F(PolishCoordinatorTest, TheHotKeysWithThePreviewInFrontBringNothingNew) {
    coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    queue().runUntilIdle();
    bringQuilletToFront(); // the card has the keyboard
    // The engine's run is still open and must stay that way: the same card, the same text and a
    // single request, even for the instant key, which would close a card that is not in front. The
    // logged reason differs from that of a trigger during a capture.
    OverlayPanel* const card = coordinator.previewPanel();

    coordinator.polishFromHotKey();
    coordinator.polishInstant();
    queue().runUntilIdle();

    EXPECT_EQ(coordinator.previewPanel(), card);
    EXPECT_EQ(preview().polishedText(), "I have an apple.");
    EXPECT_TRUE(alerts().empty()) << "no alert over the card";
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(messages("polish").back(), "Trigger ignored: the preview is in front");
}

// The hot keys and handed-in text (the tray's clipboard item) refuse the same texts with the same
// alert; the limit counts characters of the trimmed text (the ways of counting are the Services
// entry's table; the texts here are few, since each is captured and shown whole).
TEST_F(PolishCoordinatorTest, ATextOverTheLimitIsRefusedWithOneAlertWhicheverWayItComes) {
    constexpr qsizetype limit = 100'000;
    const QString tooLong = "The selected text is too long to polish (more than 100,000 "
                            "characters).";
    // One text exactly at the limit and one just over it. The first has 50,000 accented letters of
    // two units each and 50,000 plain ones: 100,000 characters but 150,000 UTF-16 units, plus four
    // blanks that trimming removes. It is taken, so neither units nor outer blanks count. The
    // second has 100,001 characters and is refused.
    const std::vector<std::pair<QString, bool>> texts{
        {" \n" + QStringLiteral(u"e\u0301").repeated(limit / 2) + QString(limit / 2, u'a') + "\n ",
         true},
        {QString(limit + 1, u'a'), false},
    };
    // Three ways in under one rule. The hot keys read the text from a field in which all of it is
    // selected; the third is given it as an argument.
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> ways{
        {"preview hot key",
         [&](const QString& text) {
             editor->focus(std::make_shared<SimulatedTextField>(text, TextRange{0, text.size()}));
             coordinator.polishFromHotKey();
         }},
        {"instant hot key",
         [&](const QString& text) {
             editor->focus(std::make_shared<SimulatedTextField>(text, TextRange{0, text.size()}));
             coordinator.polishInstant();
         }},
        {"handed in", [&](const QString& text) { coordinator.polish(text); }},
    };
    // Runs on across all the ways, because the provider's list is not cleared: a text that is
    // taken adds one request and a refused one adds none.
    std::size_t expectedRequests = 0;
    for (const auto& [way, start] : ways) {
        for (const auto& [text, taken] : texts) {
            SCOPED_TRACE(std::string(way) + ", " + std::to_string(text.size()));
            const std::size_t alertsBefore = alerts().size();
            start(text);
            queue().runUntilIdle();
            const std::vector<Alert> all = alerts();
            // The list of alerts grows over the whole test, so only those added by this text are
            // compared.
            const std::vector<Alert> shown(all.begin() + qsizetype(alertsBefore), all.end());
            if (taken) {
                EXPECT_TRUE(shown.empty());
                EXPECT_EQ(requests().size(), ++expectedRequests);
            } else {
                EXPECT_EQ(shown, (std::vector<Alert>{flowAlert(tooLong)}));
                EXPECT_EQ(requests().size(), expectedRequests);
                EXPECT_EQ(messages("polish").back(), "Text too long to polish; refused");
            }
            if (coordinator.previewPanel())
                preview().cancel();
            queue().runUntilIdle();
        }
    }
}

TEST_F(PolishCoordinatorTest, TextHandedInWhileQuilletIsInFrontGoesBackToTheLastOtherApp) {
    tracker.start(); // sees the editor in front
    bringQuilletToFront();
    // With Quillet itself in front, the front application cannot be the target, so the text goes
    // to the last other one the tracker saw. That is why the tracker has to be started while the
    // editor is still in front. The blanks around the text are trimmed as for a selection.
    coordinator.polish("\n  i has a apple. \n");
    EXPECT_EQ(request(0).text, "i has a apple.");
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();
    preview().accept();
    queue().runUntilIdle();

    EXPECT_EQ(desktop.workspace().yieldedTo(), (std::vector<qint64>{editor->processId()}));
    EXPECT_EQ(field->value(), replacedValue);
    EXPECT_TRUE(messages("polish").empty()) << "handed-in text logs no trigger";
}

// Why no Ctrl+V can go out, and what the user is told.
struct NoKeystrokeCase {
    const char* name;
    bool secureInput;
    bool eventsUnavailable;
    // Points at one of the constant alerts above, which outlive the case.
    const Alert* alert;
};

class NoKeystroke : public PolishCoordinatorTest,
                    public testing::WithParamInterface<NoKeystrokeCase> {};

TEST_P(NoKeystroke, LeavesTheTextOnTheClipboardAndSaysHowToPaste) {
    // Direct writing is off, so a paste is the way left, and the flag set below takes that away
    // too. The rewrite then stays on the clipboard in place of the user's own content, because the
    // alert tells the user to paste it from there.
    field->setSettable("AXSelectedText", false);
    desktop.input().setSecureInput(GetParam().secureInput);
    desktop.input().setEventsUnavailable(GetParam().eventsUnavailable);
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(), (std::vector<Alert>{*GetParam().alert}));
    EXPECT_EQ(desktop.pasteboard().string(), "I have an apple.");
}

// Where the rewrite would be left on the clipboard for the user and the clipboard does not take
// it, the alert holds it instead.
TEST_F(PolishCoordinatorTest, TextTheClipboardDoesNotTakeIsLeftInTheAlert) {
    // For a terminal the rewrite is left on the clipboard, and here the clipboard drops it as
    // well. The last field of the alert then carries the text itself, and the user's clipboard is
    // unchanged because the write had no effect.
    editor->setTerminal(true);
    desktop.pasteboard().limitAccess(SimulatedPasteboard::Access::dropsWrites);
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(desktop.pasteboard().items(), userClipboard);
    EXPECT_EQ(alerts(),
              (std::vector<Alert>{{"Couldn't paste the polished text",
                                   "Quillet couldn't write the polished text back, and this "
                                   "desktop doesn't let Quillet use the clipboard from the "
                                   "background.\n\nThe polished text is under Show Details: "
                                   "select it there, copy it with Ctrl+C and paste it yourself.",
                                   AlertStyle::warning,
                                   {},
                                   "I have an apple."}}));
}

// Where the desktop tells where the selection is, the preview opens just below it rather than at
// the pointer (in the middle of the screen).
TEST_F(PolishCoordinatorTest, ThePreviewOpensBelowTheSelection) {
    const QRectF selection(100, 700, 300, 20);
    field->answer("AXSelectedTextBounds", selection);
    coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    queue().runUntilIdle();

    ASSERT_NE(coordinator.previewPanel(), nullptr);
    // Here y grows upwards and y() is the lower edge. The panel's top, y plus height, has to lie
    // between 680 and 700: below the selection's lower edge at 700, but by less than 20. The left
    // edges line up at 100.
    const QRectF panel = coordinator.previewPanel()->frame();
    EXPECT_EQ(panel.x(), selection.x());
    EXPECT_LT(panel.y() + panel.height(), selection.y());
    EXPECT_GT(panel.y() + panel.height(), selection.y() - 20);
}

// A desktop that drops what Quillet writes to the clipboard: the alert holds the rewrite for the
// user to copy, and the user's clipboard is as it was.
TEST_F(PolishCoordinatorTest, AClipboardThatDropsTheRewriteLeavesItInTheAlert) {
    // The field refuses direct writing, so the rewrite has to go by the clipboard, which drops it.
    // Pressing the paste key now would insert the user's own content instead, and for that reason
    // no key may be posted at all.
    field->setSettable("AXSelectedText", false);
    const std::vector<PasteboardItem> users = desktop.pasteboard().items();
    desktop.pasteboard().limitAccess(SimulatedPasteboard::Access::dropsWrites);
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(field->value(), originalValue);
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), users);
    EXPECT_EQ(alerts(),
              (std::vector<Alert>{
                  {"Couldn't paste the polished text",
                   "The app you were in doesn't take text from Quillet directly, and this desktop "
                   "doesn't let Quillet use the clipboard from the background. Your clipboard was "
                   "left as it was.\n\nThe polished text is under Show Details: select it there, "
                   "copy it with Ctrl+C and paste it yourself.",
                   AlertStyle::warning,
                   {},
                   "I have an apple."}}));
}

TEST_F(PolishCoordinatorTest, TypingOverTheSelectionWhileThePreviewIsOpenWritesNothing) {
    coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();
    // Typing replaces the selected 18 characters, so the captured text is no longer in the field.
    // Writing to the old range would destroy what the user has typed since; "Say:xBye" must
    // survive, and the rewrite goes to the clipboard.
    field->insert("x");
    preview().accept();
    queue().runUntilIdle();

    EXPECT_EQ(field->value(), "Say:xBye");
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), onlyText("I have an apple."));
    EXPECT_EQ(alerts(), (std::vector<Alert>{flowAlert(
                            "The selection changed while Quillet was polishing. The polished text "
                            "is on your clipboard - press Ctrl+V to paste it.")}));
}

// Both flows that write back: through the preview's Replace, and at once.
class TerminalFlow : public PolishCoordinatorTest, public testing::WithParamInterface<bool> {};

TEST_P(TerminalFlow, LeavesTheRewriteOnTheClipboardAndTypesNothing) {
    editor->setTerminal(true);
    // true is the instant flow. The preview flow needs the extra accept below, which has to come
    // after the queue has delivered the finished rewrite.
    const bool instant = GetParam();
    if (instant)
        coordinator.polishInstant();
    else
        coordinator.polishFromHotKey();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();
    if (!instant) {
        preview().accept();
        queue().runUntilIdle();
    }

    EXPECT_EQ(field->value(), originalValue);
    // The value alone would not reveal a write that left it unchanged, so the list of writes is
    // checked too.
    EXPECT_TRUE(field->writes().empty());
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), onlyText("I have an apple."));
    EXPECT_EQ(alerts(), (std::vector<Alert>{flowAlert(
                            "Terminals can't replace selected text. The polished text is on your "
                            "clipboard - press Ctrl+Shift+V to paste it.")}));
    // This must be the only line on the channel, so the usual one about replacing in the frontmost
    // application does not come before it.
    EXPECT_EQ(messages("replace"),
              (std::vector<QString>{"Source app com.example.Editor is a terminal; left text on "
                                    "clipboard"}));
}

INSTANTIATE_TEST_SUITE_P(, TerminalFlow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Instant" : "Preview";
                         });

// An application that shows its selection only in the one it holds, whose menu pastes with other
// keys and does not replace the selection (emacs): nothing is typed or pressed there.
TEST_F(PolishCoordinatorTest, AnApplicationWhosePasteDoesNotReplaceGetsTheRewriteOnTheClipboard) {
    editor->focus(std::make_shared<SimulatedElement>());
    editor->holdSelection(QStringLiteral("i has a apple"));
    // A working Paste item is put in the menu: pressing it would run the editor's paste action.
    // The test can then show that the item was left alone, and not merely that there was none to
    // press.
    auto paste = editor->menuBar()->addChild(std::make_shared<SimulatedElement>());
    paste->answer("AXTitle", QStringLiteral("Paste"));
    paste->answer("AXRole", QString(menuItemRole));
    paste->onAction("AXPress", editor->pasteAction());

    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_TRUE(paste->performedActions().isEmpty());
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), onlyText("I have an apple."));
    EXPECT_EQ(alerts(), (std::vector<Alert>{flowAlert(
                            "Quillet can't replace selected text in this application. The "
                            "polished text is on your clipboard - paste it with the "
                            "application's own Paste command.")}));
}

// Each case sets one of the two flags. The first must blame the application that holds the
// keyboard, the second the desktop that lets no application press keys.
INSTANTIATE_TEST_SUITE_P(
    Causes, NoKeystroke,
    testing::Values(NoKeystrokeCase{"SecureInput", true, false, &secureInputAlert},
                    NoKeystrokeCase{"NoSynthesizedKeys", false, true, &keystrokesUnavailableAlert}),
    [](const auto& p) { return std::string(p.param.name); });

// Shown ahead of the desktop's own question, so it comes first in the lists of alerts expected
// where that question is asked.
const Alert permissionExplanation{"Quillet",
                                  "Quillet needs permission to press Ctrl+C and Ctrl+V for you in "
                                  "applications that do not share their text.",
                                  AlertStyle::informational,
                                  {"Continue"}};

// A desktop that asks the user before it takes keys, and an editor outside accessibility: its
// selection is copied with Ctrl+C, the rewrite pasted with Ctrl+V.
class PermissionToPressKeys : public PolishCoordinatorTest,
                              public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base set-up has to come first, because it focuses the readable field that is taken
        // away on the next line. With nothing focused, reading the selection and writing the
        // rewrite both need keys. The parameter is the user's answer to the desktop: true grants
        // the permission.
        PolishCoordinatorTest::SetUp();
        editor->focus(nullptr);
        editor->copiesOnCommandC(onlyText("i has a apple."));
        desktop.input().askBeforeKeystrokes(GetParam(), answerDelay);
    }

    // The user reads the explanation and the desktop's question before answering.
    static constexpr double answerDelay = 5;

    // Instant polish number `run`, from 0.
    void polishNow(std::size_t run) {
        coordinator.polishInstant();
        // After a refusal nothing can be captured, so no request is made and asking for one would
        // throw. Only a granted run has an engine to play.
        if (GetParam()) {
            request(run).producer.yield("I have an apple.");
            request(run).producer.finish();
        }
        queue().runUntilIdle();
    }
};

TEST_P(PermissionToPressKeys, IsAskedOnceAtTheFirstKeystrokeAndItsAnswerHoldsForTheSession) {
    const bool granted = GetParam();
    tracker.start();
    queue().runUntilIdle();
    EXPECT_TRUE(desktop.input().permissionRequests().empty()) << "asked before a key was needed";

    // Two runs, so that the second has to live with the answer given in the first. When refused,
    // each run still ends in its own notice that nothing is selected, but the explanation and the
    // question come once.
    polishNow(0);
    polishNow(1);

    EXPECT_EQ(desktop.input().permissionRequests().size(), 1u);
    const std::vector<Alert> told =
        granted ? std::vector<Alert>{permissionExplanation}
                : std::vector<Alert>{permissionExplanation, flowAlert(noSelectionText),
                                     flowAlert(noSelectionText)};
    EXPECT_EQ(alerts(), told);

    if (granted) {
        // Nothing is pressed before the answer has come.
        ASSERT_FALSE(desktop.input().posted().empty());
        // The answer comes 5 s after the question, so a first key with an earlier time would have
        // been pressed without permission.
        EXPECT_GE(desktop.input().posted().front().time, answerDelay);
        EXPECT_EQ(editor->pastes(), (std::vector<QString>{"I have an apple.", "I have an apple."}));
    } else {
        EXPECT_TRUE(desktop.input().posted().empty());
        EXPECT_TRUE(requests().empty());
    }
    // Given back after each copy and paste, as far as it could be read; untouched without keys.
    EXPECT_EQ(desktop.pasteboard().items(), granted ? RichClipboard::readable() : userClipboard);
}

INSTANTIATE_TEST_SUITE_P(, PermissionToPressKeys, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Granted" : "Refused";
                         });

TEST_F(PolishCoordinatorTest, AGrantsTokenSparesTheQuestionInTheNextSession) {
    editor->focus(nullptr);
    editor->copiesOnCommandC(onlyText("i has a apple."));
    for (int session = 0; session < 2; ++session) {
        // A new session: the desktop asks again, unless given the token.
        desktop.input().askBeforeKeystrokes(true, 5, "grant-1");
        coordinator.polishInstant();
        request(session).producer.yield("I have an apple.");
        request(session).producer.finish();
        queue().runUntilIdle();
        // The grant's token is kept in the settings, which both rounds share; that is what carries
        // it from one session to the next.
        EXPECT_EQ(settings.keystrokePermissionToken(), "grant-1");
    }

    // Permission is requested in both sessions, first without a token and then with the saved one,
    // but the user is questioned only the first time. The explanation goes with the question and
    // not with the request, so it is shown once as well.
    EXPECT_EQ(desktop.input().permissionRequests(), (std::vector<QString>{"", "grant-1"}));
    EXPECT_EQ(desktop.input().permissionQuestions(), 1);
    EXPECT_EQ(alerts(), (std::vector<Alert>{permissionExplanation}));
    EXPECT_EQ(editor->pastes(), (std::vector<QString>{"I have an apple.", "I have an apple."}));
}

// A desktop that would ask first but turns out to have no way to press keys (no portal): the
// user is neither told of a question nor asked one.
TEST_F(PolishCoordinatorTest, NoWayToPressKeysAsksNothing) {
    field->setSettable("AXSelectedText", false);
    // Both conditions are set: the desktop would ask first, and keys cannot be sent at all. The
    // second has to be found out before the user is told anything, so the one alert expected is
    // the one about pasting by hand.
    desktop.input().askBeforeKeystrokes(true, 1);
    desktop.input().setEventsUnavailable(true);
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(), (std::vector<Alert>{keystrokesUnavailableAlert}));
    EXPECT_TRUE(desktop.input().permissionRequests().empty());
    EXPECT_EQ(desktop.pasteboard().string(), "I have an apple.");
}

TEST_F(PolishCoordinatorTest, ARefusedPasteLeavesTheRewriteOnTheClipboardAndSaysSo) {
    field->setSettable("AXSelectedText", false);
    // The selection can be read through accessibility here, so the first key needed is the one for
    // the paste and the question comes only then. A refusal ends as on a desktop without keys: the
    // same alert, and the rewrite on the clipboard.
    desktop.input().askBeforeKeystrokes(false, 1);
    coordinator.polishInstant();
    request(0).producer.yield("I have an apple.");
    request(0).producer.finish();
    queue().runUntilIdle();

    EXPECT_EQ(alerts(), (std::vector<Alert>{permissionExplanation, keystrokesUnavailableAlert}));
    EXPECT_TRUE(desktop.input().posted().empty());
    EXPECT_EQ(desktop.pasteboard().items(), onlyText("I have an apple."));
}

// Undo Last Polish after an instant polish wrote "I have an apple." over the selection, as the
// field stands when the user asks for it.
struct UndoCase {
    const char* name;
    // Changes the field between the polish and the undo. An empty list of alerts in the case means
    // that the undo is expected to succeed.
    std::function<void(SimulatedTextField&)> meanwhile;
    QString valueAfterUndo;
    std::vector<Alert> alerts;
};

// Without this GoogleTest would print the raw bytes of a struct that holds a std::function.
void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << c.name;
}

const QString textChangedText =
    "The text has changed since it was polished, so Quillet can't undo it.";

class UndoLastPolish : public PolishCoordinatorTest, public testing::WithParamInterface<UndoCase> {
protected:
    // Serves the queue only until the rewrite is in and the clipboard given back: the replacement
    // is forgotten ten minutes later, which draining the queue would reach at once.
    void polishInstantly() {
        coordinator.polishInstant();
        // The trigger only posts its step, so the size read here is still the number of earlier
        // requests, which is the index of the one to come. This lets a test polish several times
        // in a row.
        ScriptedRequest& rewrite = request(requests().size());
        rewrite.producer.yield("I have an apple.");
        rewrite.producer.finish();
        ASSERT_TRUE(queue().runUntil([&] { return coordinator.canUndoLastPolish(); }));
        queue().advance(0.5);
    }
};

TEST_P(UndoLastPolish, PutsTheOriginalBackOnlyWhereTheFieldStillHoldsTheRewrite) {
    const UndoCase& c = GetParam();
    EXPECT_FALSE(coordinator.canUndoLastPolish());
    polishInstantly();
    ASSERT_EQ(field->value(), replacedValue);
    EXPECT_TRUE(coordinator.canUndoLastPolish());

    // Whatever the field has become, the undo has to find the rewrite in it before changing
    // anything. Where it refuses, the field keeps the value it has at this point.
    c.meanwhile(*field);
    coordinator.undoLastPolish();
    EXPECT_EQ(field->value(), c.valueAfterUndo);
    EXPECT_EQ(alerts(), c.alerts);
    for (const QString& line : messages("replace"))
        EXPECT_FALSE(line.contains("apple")) << "the user's text is never logged";
    // Only a successful undo uses the replacement up.
    EXPECT_EQ(coordinator.canUndoLastPolish(), !c.alerts.empty());
}

// The rewrite was written at 4. Four characters put in front move it to 8, and as the only match
// it is still found. In twiceElsewhere 17 characters replace the first 4, so copies stand at 0 and
// 17 and neither at 4, and the undo has to refuse. An edited rewrite matches nowhere.
INSTANTIATE_TEST_SUITE_P(
    Fields, UndoLastPolish,
    testing::Values(
        UndoCase{"unchanged", [](SimulatedTextField&) {}, originalValue, {}},
        // Text typed before the rewrite moves it: it is found by its text.
        UndoCase{"movedAlong",
                 [](SimulatedTextField& f) {
                     // An empty range at 0 is a caret, so the insert below replaces nothing.
                     f.setAttribute("AXSelectedTextRange", TextRange{0, 0});
                     f.insert("Hi. ");
                 },
                 "Hi. " + originalValue,
                 {}},
        UndoCase{"rewriteEdited",
                 [](SimulatedTextField& f) {
                     f.setAttribute("AXSelectedTextRange", TextRange{6, 4});
                     f.insert("had");
                 },
                 "Say:I had an apple.Bye",
                 {flowAlert(textChangedText)}},
        // Twice in the field and neither where it was written: no way to tell which is the polish.
        UndoCase{"twiceElsewhere",
                 [](SimulatedTextField& f) {
                     f.setAttribute("AXSelectedTextRange", TextRange{0, 4});
                     f.insert("I have an apple. ");
                 },
                 "I have an apple. I have an apple.Bye",
                 {flowAlert(textChangedText)}},
        UndoCase{"fieldGone",
                 [](SimulatedTextField& f) {
                     // The field still holds the rewrite, as the expected value shows, but its
                     // text can no longer be read, so there is nothing to compare and the undo
                     // refuses.
                     f.answerWith("AXValue", {AccessibilityCode::failure, std::nullopt});
                 },
                 replacedValue,
                 {flowAlert(textChangedText)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A paste is the application's to undo; ten minutes later, or after another polish, there is
// nothing to undo at all.
TEST_F(UndoLastPolish, SaysHowToUndoAPasteAndForgetsAfterTenMinutesOrTheNextPolish) {
    field->setSettable("AXSelectedText", false);
    polishInstantly();
    ASSERT_EQ(field->value(), replacedValue);
    coordinator.undoLastPolish();
    EXPECT_EQ(alerts(), (std::vector<Alert>{
                            flowAlert("Press Ctrl+Z in the application to undo this polish.")}));
    EXPECT_EQ(field->value(), replacedValue);

    // Back to direct writing, with the 16 characters of the earlier rewrite selected. The engine
    // answers with the same text, so the field's value stays the same from here on and
    // canUndoLastPolish is what tells the states apart.
    field->setSettable("AXSelectedText", true);
    field->setAttribute("AXSelectedTextRange", TextRange{4, 16});
    polishInstantly();
    // polishInstantly has already let 0.5 s pass since the undo became possible. The two checks
    // therefore fall half a second before the end of the lifetime and half a second after it.
    queue().advance(TextReplace::undoLifetime - 1);
    EXPECT_TRUE(coordinator.canUndoLastPolish());
    queue().advance(1);
    EXPECT_FALSE(coordinator.canUndoLastPolish());
    coordinator.undoLastPolish();
    EXPECT_EQ(field->value(), replacedValue);

    field->setAttribute("AXSelectedTextRange", TextRange{4, 16});
    polishInstantly();
    EXPECT_TRUE(coordinator.canUndoLastPolish());
    // Checked right after the trigger, with the queue not served: forgetting does not wait until
    // the new run has something to write.
    coordinator.polishFromHotKey();
    EXPECT_FALSE(coordinator.canUndoLastPolish()) << "the next polish forgets it";
}

// The readiness check for each engine choice, on-device availability and Ollama server.
struct ReadinessCase {
    const char* name;
    Choice choice;
    std::optional<Reason> unavailable; // none: the on-device model is available
    bool ollamaUp;
    std::optional<Alert> guidance; // none: the preview opens
};

class Readiness : public PolishCoordinatorTest,
                  public testing::WithParamInterface<ReadinessCase> {};

TEST_P(Readiness, OpensThePreviewOrGuidesAboutTheOnDeviceModel) {
    const ReadinessCase& c = GetParam();
    settings.setEngineChoice(c.choice);
    desktop.languageModel().setUnavailable(c.unavailable);
    provider->ollamaAvailable = c.ollamaUp;

    coordinator.polishFromHotKey();
    // The flow ends either in a request or in an alert, and its check may go through worker
    // threads, so the test waits for whichever comes first. Draining the queue afterwards shows
    // that the other does not follow.
    ASSERT_TRUE(queue().runUntil([&] { return !requests().empty() || !alerts().empty(); }));
    queue().runUntilIdle();

    if (c.guidance) {
        EXPECT_EQ(alerts(), (std::vector<Alert>{*c.guidance}));
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(coordinator.previewPanel(), nullptr);
    } else {
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(requests().size(), 1u);
        EXPECT_NE(coordinator.previewPanel(), nullptr);
    }
}

// With Ollama chosen the preview opens even when its server is down. With the on-device model
// chosen its own state decides, and a running Ollama server does not help. The automatic choice
// needs one of the two and guides only when both are down, and then about the model, not the
// server. Any reason other than turned off or not ready gets the same text as a computer that is
// not eligible.
INSTANTIATE_TEST_SUITE_P(
    Cases, Readiness,
    testing::Values(
        ReadinessCase{"OllamaIsNeverChecked", Choice::ollama, Reason::deviceNotEligible, false, {}},
        ReadinessCase{"OllamaWithEverythingUp", Choice::ollama, std::nullopt, true, {}},
        ReadinessCase{"OnDeviceAvailable", Choice::appleOnDevice, std::nullopt, false, {}},
        ReadinessCase{"OnDeviceTurnedOff", Choice::appleOnDevice,
                      Reason::appleIntelligenceNotEnabled, true, notEnabledGuidance},
        ReadinessCase{"OnDeviceNotReady", Choice::appleOnDevice, Reason::modelNotReady, true,
                      modelNotReadyGuidance},
        ReadinessCase{"OnDeviceNotEligible", Choice::appleOnDevice, Reason::deviceNotEligible, true,
                      notEligibleGuidance},
        ReadinessCase{"AutoWithTheModelAvailable", Choice::automatic, std::nullopt, false, {}},
        ReadinessCase{"AutoFallsBackToOllama",
                      Choice::automatic,
                      Reason::appleIntelligenceNotEnabled,
                      true,
                      {}},
        ReadinessCase{"AutoWithBothDownGuidesAboutTheModel", Choice::automatic,
                      Reason::appleIntelligenceNotEnabled, false, notEnabledGuidance},
        ReadinessCase{"AutoNotReadyAndOllamaDown", Choice::automatic, Reason::modelNotReady, false,
                      modelNotReadyGuidance},
        ReadinessCase{"AutoNotEligibleAndOllamaDown", Choice::automatic, Reason::deviceNotEligible,
                      false, notEligibleGuidance},
        ReadinessCase{"AutoOtherReasonAndOllamaDown", Choice::automatic, Reason::other, false,
                      notEligibleGuidance}),
    [](const testing::TestParamInfo<ReadinessCase>& info) { return info.param.name; });

TEST_F(PolishCoordinatorTest, GuidanceOpensTheModelsSettingsOnlyWhenThereIsOne) {
    using Status = FoundationModelsEngine::AppleIntelligenceStatus;
    // answer is the position of the button pressed. The alert for notEligible has just an OK, so
    // even its first button opens nothing, and available shows no alert at all.
    const struct {
        Status status;
        int answer;
        QList<QUrl> opened;
    } cases[] = {
        {Status::notEnabled, Alerts::firstButton, {modelPane}},
        {Status::modelNotReady, Alerts::firstButton, {modelPane}},
        {Status::notEnabled, Alerts::secondButton, {}},
        {Status::notEligible, Alerts::firstButton, {}},
        {Status::available, Alerts::firstButton, {}},
    };
    for (const auto& c : cases) {
        // The newest desktop receives the alerts and the addresses while it lives, so each round
        // starts with empty lists.
        SimulatedDesktop fresh;
        fresh.alerts().answerNext(c.answer);
        coordinator.presentAppleIntelligenceGuidance(c.status);
        EXPECT_EQ(fresh.workspace().openAttempts(), c.opened) << int(c.status);
        EXPECT_EQ(fresh.alerts().shown().size(), c.status == Status::available ? 0u : 1u);
    }
}

// Giving up on returning to the source application: the text stays on the clipboard.
struct ReturnCase {
    const char* name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
    std::optional<int> requestsNeeded; // none: never comes to the front
    bool quits;
    // The number of activation requests the chain may make. expectedRequests is how many the
    // source must actually have received, which is 0 if it has quit.
    int attempts;
    int expectedRequests;
    // In seconds on the queue's clock, which nothing in the test moves from 0 before the chain
    // starts.
    double givesUpAt;
    QString alertText;
    LoggedLine lastLog;
};

class ReturnChain : public PolishCoordinatorTest, public testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnChain, GivesUpAndLeavesTheTextOnTheClipboard) {
    const ReturnCase& c = GetParam();
    auto source = desktop.workspace().launch(c.bundleIdentifier, c.localizedName);
    source->focus(field);
    source->setActivationRequestsNeeded(c.requestsNeeded);
    // The source has to be in front when the blank text is handed in, because that is when it is
    // recorded. Quillet takes the front only afterwards, which gives the chain an application to
    // bring back; quitting, too, has to come after the recording.
    desktop.workspace().bringToFront(source);
    coordinator.polish("   "); // records the source and does nothing else
    bringQuilletToFront();
    if (c.quits)
        source->terminate();
    // Read at the moment the alert opens. The alert says that the text is on the clipboard, so it
    // must be there by then and not just at the end of the test.
    std::optional<QString> clipboardWhenShown;
    desktop.alerts().whenShown(
        [&](const Alert&) { clipboardWhenShown = desktop.pasteboard().string(); });

    coordinator.reactivateThenReplace("I have an apple.", c.attempts);
    queue().runUntilIdle();

    EXPECT_EQ(clipboardWhenShown, "I have an apple.") << "on the clipboard as the alert says";
    EXPECT_EQ(source->activationRequestCount(), c.expectedRequests);
    EXPECT_EQ(log.lines().back(), c.lastLog);
    EXPECT_EQ(field->value(), originalValue);
    EXPECT_EQ(alerts(), (std::vector<Alert>{flowAlert(c.alertText)}));
    ASSERT_FALSE(desktop.alerts().shown().empty());
    EXPECT_NEAR(desktop.alerts().shown().front().shownAt, c.givesUpAt, 1e-9);
    EXPECT_EQ(desktop.pasteboard().string(), "I have an apple.");
    // A single item, so the user's earlier content has given way completely and is not mixed with
    // the rewrite.
    EXPECT_EQ(desktop.pasteboard().items().size(), 1u);
}

const QString focusLost = ". The polished text is on your clipboard - press Ctrl+V to paste it.";

// Forty requests 0.03 s apart make 1.2 s before giving up. Without a name the alert says "the app"
// and the log "unknown". A source that has quit is not asked even once and gets a text of its own.
// With no attempts allowed the chain gives up at once, although one request would have brought the
// source back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnChain,
    testing::Values(
        ReturnCase{"NeverComesBack", "com.example.Notes", "Notes", std::nullopt, false, 40, 40,
                   40 * 0.03, "Couldn't return focus to Notes" + focusLost,
                   error("replace", "Couldn't refocus com.example.Notes after retries; left "
                                    "text on clipboard")},
        ReturnCase{"NamelessNeverComesBack", std::nullopt, std::nullopt, std::nullopt, false, 40,
                   40, 40 * 0.03, "Couldn't return focus to the app" + focusLost,
                   error("replace", "Couldn't refocus unknown after retries; left text on "
                                    "clipboard")},
        ReturnCase{"Quit", "com.example.Notes", "Notes", 1, true, 40, 0, 0,
                   "Couldn't find the app to paste into. The polished text is on your clipboard "
                   "- press Ctrl+V to paste it.",
                   error("replace", "No source app to paste into; left text on clipboard")},
        ReturnCase{"ZeroAttempts", "com.example.Notes", "Notes", 1, false, 0, 0, 0,
                   "Couldn't return focus to Notes" + focusLost,
                   error("replace", "Couldn't refocus com.example.Notes after retries; left "
                                    "text on clipboard")}),
    [](const testing::TestParamInfo<ReturnCase>& info) { return info.param.name; });

// The successful returns, timed: the replacement lands `settle` after the check that found the
// source in front.
struct TimedReturnCase {
    const char* name;
    bool startsInFront;
    int requestsNeeded;
    int expectedRequests;
    // Seconds from the start of the chain to the write: 0.03 for each request made, then 0.12 to
    // settle.
    double replacedAt;
};

class TimedReturn : public PolishCoordinatorTest,
                    public testing::WithParamInterface<TimedReturnCase> {};

TEST_P(TimedReturn, ReplacesOnceTheSourceHasSettledInFront) {
    const TimedReturnCase& c = GetParam();
    editor->setActivationRequestsNeeded(c.requestsNeeded);
    coordinator.polish("   ");
    if (!c.startsInFront)
        bringQuilletToFront();
    const double start = queue().now();

    coordinator.reactivateThenReplace("I have an apple.", 40);
    // With three requests the write is due at 3 * 0.03 + 0.12 = 0.21 s, so the field is looked at
    // after 0.209 s and after 0.211 s. By the first look the requests have all been made, since
    // only the settle is left.
    queue().advance(c.replacedAt - 0.001);
    EXPECT_EQ(field->value(), originalValue);
    EXPECT_EQ(editor->activationRequestCount(), c.expectedRequests);
    queue().advance(0.002);
    EXPECT_EQ(field->value(), replacedValue);
    EXPECT_NEAR(queue().now() - start, c.replacedAt + 0.001, 1e-9);
    EXPECT_EQ(messages("replace").front(), "Source app com.example.Editor is frontmost; replacing");
    queue().runUntilIdle();
    // Counted again after draining the queue: once the source is in front, no further request may
    // follow.
    EXPECT_EQ(editor->activationRequestCount(), c.expectedRequests);
    EXPECT_TRUE(alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedReturn,
    testing::Values(TimedReturnCase{"AlreadyInFront", true, 1, 0, 0.12},
                    TimedReturnCase{"InFrontAfterThreeRequests", false, 3, 3, 3 * 0.03 + 0.12}),
    [](const testing::TestParamInfo<TimedReturnCase>& info) { return info.param.name; });

// Replace-now writes the moment the rewrite is done when its source stayed in front from the hot
// key on; whatever came to the front meanwhile, Quillet included, brings the settle back.
class InstantSettle;

// meanwhile takes the fixture, while the fixture needs this type as its parameter. The forward
// declaration above breaks the circle.
struct InstantSettleCase {
    const char* name;
    std::function<void(InstantSettle&)> meanwhile;
    int expectedRequests;
    double replacedAfter;
};

class InstantSettle : public PolishCoordinatorTest,
                      public testing::WithParamInterface<InstantSettleCase> {
public:
    // Public, because the lambdas in the cases are not members of the fixture. The using line
    // below opens the inherited protected helper to them in the same way.
    void bringEditorToFront() { desktop.workspace().bringToFront(editor); }
    void bringNotesToFront() {
        desktop.workspace().bringToFront(desktop.workspace().launch(
            QStringLiteral("com.example.Notes"), QStringLiteral("Notes")));
    }
    using PolishCoordinatorTest::bringQuilletToFront;
};

TEST_P(InstantSettle, WritesAtOnceOnlyWhenNothingCameToTheFront) {
    const InstantSettleCase& c = GetParam();
    // Has to run before the trigger, so that a change of the front application is seen even when
    // the editor is back by the time the rewrite is done.
    tracker.start();
    coordinator.polishInstant();
    ScriptedRequest& rewrite = request(0);
    // Comes after the request and before the rewrite ends, so the front application changes while
    // the engine is at work. The clock does not move for it, and finishedAt is the start of the
    // time measured.
    c.meanwhile(*this);
    rewrite.producer.yield("I have an apple.");
    rewrite.producer.finish();
    const double finishedAt = queue().now();

    // Stops at the first moment the field holds the rewrite, so the time measured is that of the
    // write; draining the queue would run past it.
    ASSERT_TRUE(queue().runUntil([&] { return field->value() == replacedValue; }));
    EXPECT_NEAR(queue().now() - finishedAt, c.replacedAfter, 1e-9);
    EXPECT_EQ(editor->activationRequestCount(), c.expectedRequests);
    EXPECT_EQ(messages("replace").front(), "Source app com.example.Editor is frontmost; replacing");
}

// There is no delay when the editor never left the front. If it left and is back already, no
// activation is asked for but the settle of 0.12 s returns, for Quillet as for another
// application. If Quillet is still in front, one request and its 0.03 s come on top, 0.15 s in
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstantSettle,
    testing::Values(InstantSettleCase{"StayedInFront", [](InstantSettle&) {}, 0, 0},
                    InstantSettleCase{"AnotherAppCameAndWent",
                                      [](InstantSettle& test) {
                                          test.bringNotesToFront();
                                          test.bringEditorToFront();
                                      },
                                      0, 0.12},
                    InstantSettleCase{"QuilletCameAndWent",
                                      [](InstantSettle& test) {
                                          test.bringQuilletToFront();
                                          test.bringEditorToFront();
                                      },
                                      0, 0.12},
                    InstantSettleCase{"BroughtBack",
                                      [](InstantSettle& test) { test.bringQuilletToFront(); }, 1,
                                      0.03 + 0.12}),
    [](const testing::TestParamInfo<InstantSettleCase>& info) { return info.param.name; });

} // namespace
