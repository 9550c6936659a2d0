/*
 * Checks the simulated alerts in virtual time, so that waits of seconds take none. Calls go
 * through `Platform::alerts()`, as application code makes them, while the fixture's references
 * script the user's answers, move the clock and read back the record. `runModal` keeps serving the
 * queue until a scripted answer, queued work or a time limit ends the alert.
 */
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Alerts.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"

#include <gtest/gtest.h>

namespace {

const Alert question{"Title", "Body", AlertStyle::informational, {"Do", "Maybe", "Cancel"}};
// Has no buttons, yet still answers with the first button when nothing is scripted.
const Alert notice{"Quillet", "Something happened.", AlertStyle::warning, {}};

class SimulatedAlertsTest : public testing::Test {
protected:
    // Declared first because the two references below are taken from it. Constructing it also
    // makes it the current platform.
    SimulatedDesktop desktop;
    SimulatedAlerts& alerts = desktop.alerts();
    SimulatedMainQueue& queue = desktop.mainQueue();
};

TEST_F(SimulatedAlertsTest, AnswersAsScriptedWhileTheQueueRunsAndRecordsEveryAlertInOrder) {
    bool taskRan = false;
    queue.postAfter(1.5, [&] { taskRan = true; });
    // The answer comes 2 seconds after the alert is shown, so the task due at 1.5 runs while it is
    // still open. The clock then stands at 2, which is when the second alert is shown.
    alerts.answerNext(Alerts::thirdButton, 2);

    EXPECT_EQ(Platform::alerts().runModal(question), Alerts::thirdButton);
    EXPECT_TRUE(taskRan) << "the queue keeps running while the user reads";
    EXPECT_EQ(Platform::alerts().runModal(notice), Alerts::firstButton)
        << "unscripted: the default";

    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_EQ(alerts.shownAlerts(), (std::vector<Alert>{question, notice}));
    const auto& first = alerts.shown()[0];
    EXPECT_FALSE(first.isProgress);
    EXPECT_EQ(first.shownAt, 0);
    EXPECT_EQ(first.endedAt, 2);
    EXPECT_EQ(first.answer, Alerts::thirdButton);
    EXPECT_EQ(alerts.shown()[1].shownAt, 2);
}

TEST_F(SimulatedAlertsTest, AProgressAlertEndsWhenQueuedWorkClosesIt) {
    const auto progress = Platform::alerts().makeProgressAlert("Checking…", "Contacting host.");
    std::weak_ptr<ProgressAlert> held = progress;
    // Not a button's answer, so it would still be -1 if the nested alert never returned.
    int resultAnswer = -1;
    // Runs inside `progress->runModal()`, at time 3. It closes the progress alert and then opens a
    // second alert before returning, so the outer `runModal` can return only after the notice is
    // answered.
    queue.postAfter(3, [&, held] {
        if (const auto shown = held.lock())
            shown->close();
        // The result opens on top of the modal state, from inside it.
        resultAnswer = Platform::alerts().runModal(notice);
    });

    progress->runModal();

    EXPECT_EQ(resultAnswer, Alerts::firstButton);
    ASSERT_EQ(alerts.shown().size(), 2u);
    // The progress alert comes first in the record because entries follow the order of showing,
    // not of ending.
    const auto& shown = alerts.shown()[0];
    EXPECT_TRUE(shown.isProgress);
    EXPECT_EQ(shown.alert,
              (Alert{"Checking…", "Contacting host.", AlertStyle::warning, {"Cancel"}}));
    EXPECT_EQ(shown.endedAt, 3);
    EXPECT_EQ(shown.answer, std::nullopt) << "closed by code, not by the user";
    progress->close(); // after the end: nothing
    EXPECT_EQ(alerts.shown()[0].endedAt, 3);
}

TEST_F(SimulatedAlertsTest, TheUsersScriptRunsWhileAProgressAlertIsShown) {
    const auto progress = Platform::alerts().makeProgressAlert("Checking…", "");
    bool workDone = false;
    queue.postAfter(5, [&] { workDone = true; });
    // The script runs from within `runModal` and moves the clock itself. Cancel is pressed at time
    // 1, so the work due at 5 is still waiting when the alert ends.
    alerts.whileNextProgressShown([&](SimulatedProgressAlert& shown) {
        queue.advance(1);
        shown.pressCancel();
    });

    progress->runModal();

    EXPECT_EQ(alerts.shown()[0].answer, Alerts::firstButton) << "Cancel";
    EXPECT_EQ(alerts.shown()[0].endedAt, 1);
    EXPECT_FALSE(workDone) << "cancelling stops nothing but the alert";
    queue.runUntilIdle();
    EXPECT_TRUE(workDone);
}

TEST_F(SimulatedAlertsTest, AProgressAlertClosedBeforeItIsShownReturnsAtOnce) {
    const auto progress = Platform::alerts().makeProgressAlert("Checking…", "");
    progress->close();
    progress->runModal();
    // An alert closed early is still recorded, with the end at time 0 and no answer.
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].endedAt, 0);
    EXPECT_EQ(alerts.shown()[0].answer, std::nullopt);
}

TEST_F(SimulatedAlertsTest, AnUnattendedProgressAlertThatNothingClosesGivesUpInsteadOfHanging) {
    // The temporary shared pointer lives to the end of the statement, so the alert outlasts its
    // own `runModal`. Nothing is queued or scripted, so only the time limit can end it, and it is
    // recorded as if Cancel had been pressed.
    Platform::alerts().makeProgressAlert("Checking…", "")->runModal();
    EXPECT_EQ(alerts.shown()[0].answer, Alerts::firstButton);
    EXPECT_NEAR(alerts.shown()[0].endedAt, SimulatedAlerts::progressPatience, 0.02);
}

} // namespace
