// Start-up on the simulated desktop, with the Services entry on a bus of the test's own: the
// shortcuts follow the settings without a restart, the accessibility request is made once, and a
// text sent over the bus opens the preview for the application that asked.

#include "Shell/AppDelegate.h"

#include "Overlay/OverlayViewModel.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Simulated/SimulatedApplication.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedElement.h"
#include "Platform/Simulated/SimulatedHotKeys.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Settings/Settings.h"
#include "Shell/MenuBarController.h"
#include "Text/AppFocusTracker.h"
#include "Workflow/PolishCoordinator.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

namespace {

constexpr quint32 keyP = 35;
constexpr quint32 keyO = 31;
constexpr quint32 keyZ = 6;
// In the texts shown to the user cmdKey reads as Ctrl and optionKey as Alt, so this is Ctrl+Alt,
// and the next constant is Ctrl+Alt+Shift.
constexpr quint32 commandOption = KeyboardShortcut::cmdKey | KeyboardShortcut::optionKey;
constexpr quint32 commandShiftOption = commandOption | KeyboardShortcut::shiftKey;

class AppDelegateTest : public testing::Test {
protected:
    // The order of these members matters. The simulated desktop comes first, so it is there before
    // the objects under test are built and is still there while they are destroyed. The delegate
    // comes last, because it takes the settings, the tracker and the provider declared above it.
    SimulatedDesktop desktop;
    PrivateSessionBus bus;
    LogCapture log;
    QTemporaryDir folder;
    Settings settings{folder.filePath("Quillet.conf")};
    AppFocusTracker tracker;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    AppDelegate delegate{settings, tracker, provider};

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on
        // without a bus.
        ASSERT_TRUE(bus.isRunning());
        settings.setEngineChoice(Settings::EngineChoice::ollama);
    }

    // Kept out of SetUp so that a test can first set the trust, the shortcuts or the kind of
    // desktop that start-up is to find. A failed ASSERT leaves this helper but not the test that
    // called it.
    void launch() {
        ASSERT_EQ(delegate.applicationDidFinishLaunching(bus.connect()),
                  AppDelegate::Launch::running);
    }

    // Presses a combination and serves the main queue; answers what the flows logged meanwhile.
    std::vector<QString> press(quint32 keyCode, quint32 modifiers) {
        log.clear();
        desktop.hotKeys().press(keyCode, modifiers);
        // Checked before the queue is served: the handler may do no more than queue the flow.
        // Looking at the log just once, after the queue has run, would not tell a queued flow from
        // one run on the spot.
        EXPECT_TRUE(log.messages("polish").empty()) << "a flow ran inside the hot-key dispatch";
        desktop.mainQueue().runUntilIdle();
        return log.messages("polish");
    }

    // Calls a method of the entry without arguments and serves the main queue; answers what the
    // flows logged after the call had been answered.
    std::vector<QString> callOnSelection(const char* method) {
        log.clear();
        // The entry that answers lives in this same process, so the wait has to keep the event
        // loop turning, which BlockWithGui does.
        const QDBusMessage reply = bus.connect().call(
            QDBusMessage::createMethodCall("app.quillet.Quillet", "/app/quillet/Quillet",
                                           "app.quillet.Quillet", method),
            QDBus::BlockWithGui);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method;
        EXPECT_TRUE(log.messages("polish").empty()) << "a flow ran inside the call";
        desktop.mainQueue().runUntilIdle();
        return log.messages("polish");
    }

    // Leaves the main queue alone, unlike callOnSelection(), so that the test decides how far the
    // work started by the text runs.
    QDBusMessage polishText(const QString& text) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "app.quillet.Quillet", "/app/quillet/Quillet", "app.quillet.Quillet", "polishText");
        call << text;
        return bus.connect().call(call, QDBus::BlockWithGui);
    }
};

// What the two flows log while accessibility is not trusted: they name themselves, then stop at
// the prompt. That is enough to tell which one a press started, without a selection or an engine.
const std::vector<QString> previewTrigger{"Trigger: polish+preview",
                                          "Accessibility not trusted; prompting"};
const std::vector<QString> instantTrigger{"Trigger: instant polish+replace",
                                          "Accessibility not trusted; prompting"};

TEST_F(AppDelegateTest, RegistersTheShortcutsFromTheSettingsAndAsksForAccessibilityOnce) {
    // Set before launch(), since start-up is what asks for the permission.
    desktop.accessibility().setTrusted(false);
    settings.setSelectionShortcut({keyO, commandOption});
    launch();

    std::vector<std::pair<quint32, quint32>> registered;
    for (const SimulatedHotKeys::Registration& registration : desktop.hotKeys().registrations())
        registered.emplace_back(registration.keyCode, registration.modifiers);
    // Selection, instant, undo, in this order. The first comes from the setting made above, the
    // other two are the defaults.
    EXPECT_EQ(registered,
              (std::vector<std::pair<quint32, quint32>>{
                  {keyO, commandOption}, {keyP, commandShiftOption}, {keyZ, commandOption}}));
    EXPECT_EQ(desktop.accessibility().trustPrompts(), 1);
    EXPECT_EQ(press(keyO, commandOption), previewTrigger);
    EXPECT_EQ(press(keyP, commandShiftOption), instantTrigger);
    // Undo logs under "replace" and not under "polish", so the answer of press() is of no use
    // here. As press() clears the log first, the messages below belong to this press alone.
    press(keyZ, commandOption);
    EXPECT_EQ(log.messages("replace"),
              (std::vector<QString>{"Trigger: undo last polish", "Undo: nothing to undo"}));
    EXPECT_EQ(desktop.accessibility().trustPrompts(), 1) << "the flows ask with their own alert";
    ASSERT_NE(delegate.menuBar(), nullptr);
    EXPECT_TRUE(delegate.menuBar()->statusItem().isVisible());
}

TEST_F(AppDelegateTest, ATrustedLaunchAsksNothingAndSaysWhenThereIsNoTray) {
    // Nothing sets the trust here: the simulated desktop starts out trusted, which the count of
    // zero depends on.
    launch();
    EXPECT_EQ(desktop.accessibility().trustPrompts(), 0);
    // Qt's offscreen screen has no tray.
    EXPECT_EQ(
        log.messages("startup"),
        std::vector<QString>{"No system tray is available; the tray icon appears once one starts"});
}

TEST_F(AppDelegateTest, SaysOnceAtStartWhichShortcutAlsoSwitchesTheLayout) {
    // Alt+Shift is part of the default instant shortcut, Ctrl+Alt+Shift+P, and so that one is
    // reported. The selection shortcut, Ctrl+Alt+P, has no Shift and is left out.
    desktop.hotKeys().setLayoutSwitchModifiers(
        {KeyboardShortcut::optionKey | KeyboardShortcut::shiftKey});
    launch();
    // A change after the start registers shortcuts again; the exact list below shows that the
    // warning is not repeated for it.
    settings.setSelectionShortcut({keyO, commandOption});
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(log.messages("startup"),
              (std::vector<QString>{
                  "No system tray is available; the tray icon appears once one starts",
                  "Shortcut Ctrl+Alt+Shift+P also switches the keyboard layout on this desktop"}));
}

TEST_F(AppDelegateTest, AChangedShortcutTakesOverWithoutARestart) {
    desktop.accessibility().setTrusted(false);
    launch();
    EXPECT_EQ(press(keyP, commandOption), previewTrigger);

    settings.setSelectionShortcut({keyO, commandOption});
    // The queue is not served between the change and this press, so the old combination has to be
    // released by the time the setter returns.
    EXPECT_EQ(press(keyP, commandOption), std::vector<QString>{}) << "the old one is given back";
    EXPECT_EQ(press(keyO, commandOption), previewTrigger);
    EXPECT_EQ(press(keyP, commandShiftOption), instantTrigger);
    press(keyZ, commandOption);
    EXPECT_EQ(log.messages("replace"),
              (std::vector<QString>{"Trigger: undo last polish", "Undo: nothing to undo"}));
}

// A desktop that binds shortcuts itself (a Wayland desktop's portal): the two flows are handed to
// it with their words and the stored combinations, its presses run them, and a changed setting
// proposes nothing over what the desktop (or the user there) assigned.
TEST_F(AppDelegateTest, WhereTheDesktopBindsTheShortcutsItsPressesRunTheFlows) {
    // Switched over before launch(), so that start-up already finds a desktop that binds
    // shortcuts. The reference is kept to play the desktop's part later: its presses and its
    // changed assignments.
    SimulatedDesktopShortcuts& onTheDesktop = desktop.hotKeys().bindShortcutsOnTheDesktop();
    desktop.accessibility().setTrusted(false);
    settings.setSelectionShortcut({keyO, commandOption});
    launch();

    EXPECT_TRUE(desktop.hotKeys().registrations().empty());
    ASSERT_EQ(onTheDesktop.binds().size(), 1u);
    const SimulatedDesktopShortcuts::Bind& first = onTheDesktop.binds().front();
    EXPECT_FALSE(first.proposeAgain);
    ASSERT_EQ(first.shortcuts.size(), 2u) << "undo stays in the tray menu";
    // Gathers the four fields into a tuple, so that one comparison covers a whole shortcut.
    const auto described = [](const DesktopShortcuts::Shortcut& shortcut) {
        return std::tuple(shortcut.id, shortcut.description, shortcut.keyCode, shortcut.modifiers);
    };
    EXPECT_EQ(described(first.shortcuts[0]),
              std::tuple(QString("polish-preview"), QString("Polish selection with preview"), keyO,
                         commandOption));
    EXPECT_EQ(described(first.shortcuts[1]),
              std::tuple(QString("polish-now"), QString("Polish selection and replace now"), keyP,
                         commandShiftOption));

    // The counterpart of press() for this kind of desktop, which reports the id of a shortcut and
    // not a key code. The flow has to wait for the main queue here too.
    const auto pressOnTheDesktop = [&](const QString& id) {
        log.clear();
        onTheDesktop.press(id);
        EXPECT_TRUE(log.messages("polish").empty()) << "a flow ran inside the desktop's call";
        desktop.mainQueue().runUntilIdle();
        return log.messages("polish");
    };
    EXPECT_EQ(pressOnTheDesktop("polish-preview"), previewTrigger);
    EXPECT_EQ(pressOnTheDesktop("polish-now"), instantTrigger);

    // The user gives the preview another combination on the desktop, then the instant setting is
    // changed to Ctrl+Alt+Shift+O. The desktop keeps Ctrl+Alt+Q for the first and Ctrl+Alt+Shift+P
    // for the second: the new setting overrides neither.
    onTheDesktop.change("polish-preview", "Ctrl+Alt+Q");
    settings.setInstantShortcut({keyO, commandShiftOption});
    EXPECT_FALSE(onTheDesktop.binds().back().proposeAgain);
    EXPECT_EQ(onTheDesktop.assignments(),
              (std::vector<DesktopShortcuts::Assignment>{{"polish-preview", "Ctrl+Alt+Q"},
                                                         {"polish-now", "Ctrl+Alt+Shift+P"}}));
    EXPECT_EQ(pressOnTheDesktop("polish-preview"), previewTrigger) << "still bound after rebinding";
}

TEST_F(AppDelegateTest, TheSelectionMethodsOfTheBusRunTheFlowsOfTheHotKeys) {
    launch();
    // With accessibility trusted the flows get past the prompt and end at the next step, as no
    // application with a selection is in front.
    EXPECT_EQ(callOnSelection("polishSelection"),
              (std::vector<QString>{"Trigger: polish+preview", "No selection captured"}));
    EXPECT_EQ(callOnSelection("polishSelectionNow"),
              (std::vector<QString>{"Trigger: instant polish+replace", "No selection captured"}));
}

TEST_F(AppDelegateTest, ASecondCopyShowsNothingAndRegistersNothing) {
    launch();
    AppFocusTracker otherTracker;
    // The second delegate shares the settings and the private bus with the first but has a tracker
    // of its own, much as another process would. The three registrations counted at the end are
    // those of the first.
    AppDelegate second(settings, otherTracker, provider);
    EXPECT_EQ(second.applicationDidFinishLaunching(bus.connect()),
              AppDelegate::Launch::alreadyRunning);
    EXPECT_EQ(second.menuBar(), nullptr);
    EXPECT_EQ(desktop.hotKeys().registrations().size(), 3u);
}

TEST_F(AppDelegateTest, ASentenceOverTheBusIsPolishedInThePreviewAndReplacedInTheRequester) {
    auto editor = desktop.workspace().launch("com.example.Editor", "Editor");
    const QString sentence = "Grüße, i has a apple 😀";
    // The range is a start and a length in UTF-16 units: "Über: " takes 6, and the sentence 23, as
    // the emoji counts as two. Just the sentence is selected, so the prefix has to survive the
    // replacement.
    auto field =
        std::make_shared<SimulatedTextField>("Über: " + sentence, TextRange{6, sentence.size()});
    // The call carries nothing but the text, so the editor is put in front, with its field
    // focused, before the text is sent.
    editor->focus(field);
    desktop.workspace().bringToFront(editor);
    launch();

    const QDBusMessage reply = polishText(sentence);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // The reply comes before the engine is asked, hence the wait. It is an ASSERT because the next
    // line takes the front element, which an empty list does not have.
    ASSERT_TRUE(desktop.mainQueue().runUntil([&] { return !provider->requests->empty(); }));
    ScriptedRequest& rewrite = *provider->requests->front();
    EXPECT_EQ(rewrite.text, sentence);
    OverlayPanel* panel = delegate.coordinator()->previewPanel();
    ASSERT_NE(panel, nullptr);

    rewrite.producer.yield("Grüße, I have an apple 😀");
    rewrite.producer.finish();
    // Lets the rewritten text reach the panel before it is accepted; the second run of the queue
    // below carries out the replacement.
    desktop.mainQueue().runUntilIdle();
    panel->viewModel().accept();
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(field->value(), "Über: Grüße, I have an apple 😀");
    // The closed panel goes on a deferred delete, which only an event loop would serve.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AppDelegateTest, AnEmptyTextIsAnsweredWithAnErrorAndSpacesWithNothing) {
    launch();
    const QDBusMessage empty = polishText("");
    EXPECT_EQ(empty.errorName(), "app.quillet.Quillet.Error.NoText");
    EXPECT_EQ(empty.errorMessage(), "No text was selected.");

    EXPECT_EQ(polishText(" \n\t ").type(), QDBusMessage::ReplyMessage);
    // Served before the checks, which would otherwise pass just because work was still waiting in
    // the queue.
    desktop.mainQueue().runUntilIdle();
    EXPECT_TRUE(provider->requests->empty());
    EXPECT_EQ(delegate.coordinator()->previewPanel(), nullptr);
    EXPECT_TRUE(desktop.alerts().shown().empty());
}

} // namespace
