/*
 * Checks what the update dialogs show and what their buttons do. Most tests run on a simulated
 * desktop, where alerts are answered by script and time moves only as the main queue is served, so
 * a dialog that blocks in its own modal run can be tested with exact times. The check handed to
 * the dialogs takes the answer callback and returns a way to cancel; the tests supply their own.
 * The last test uses the real Qt queue and alerts against a loopback server, to see one dialog
 * replace another in nested modal loops.
 */
#include "Updates/UpdateDialogs.h"

#include "Platform/Alerts.h"
#include "Platform/Linux/QtAlerts.h"
#include "Platform/Linux/QtMainQueue.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using UpdateChecker::Result;

namespace {

const QUrl download("https://quillet.app/download/quillet_1.5.deb");

class UpdateDialogsTest : public testing::Test {
protected:
    // A check that answers `result` once `seconds` have passed on the main queue, unless it was
    // cancelled.
    std::function<UpdateChecker::Cancel(UpdateChecker::Answer)> checkAnswering(Result result,
                                                                               double seconds) {
        // Cancelling does not take the posted task off the queue. The task still runs at its time,
        // finds cancelledAt set and keeps quiet, so one optional serves both as the stop flag and
        // as the time a test can compare.
        return [this, result, seconds](UpdateChecker::Answer answer) {
            queue.postAfter(seconds, [this, answer, result] {
                if (!cancelledAt)
                    answer(result);
            });
            // value_or keeps the first time, so a second cancel would not move it.
            return [this] { cancelledAt = cancelledAt.value_or(queue.now()); };
        };
    }

    const Alert progress{QStringLiteral(u"Checking for updates\u2026"),
                         "Contacting " + UpdateChecker::websiteURL().host() + ".",
                         AlertStyle::warning,
                         {"Cancel"}};

    std::optional<double> cancelledAt;
    // Declared before alerts and queue, which are references into it and are bound in declaration
    // order.
    SimulatedDesktop desktop;
    SimulatedAlerts& alerts = desktop.alerts();
    SimulatedMainQueue& queue = desktop.mainQueue();
};

struct ResultCase {
    const char* name;
    Result result;
    Alert alert;
    QList<QUrl> openedByFirstButton;
};

// GoogleTest finds this by its argument type and prints the case's name in a failure instead of
// the bytes of the struct.
void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << c.name;
}

class UpdateResultAlert : public UpdateDialogsTest,
                          public testing::WithParamInterface<ResultCase> {};

// The first button does the alert's action; any other only closes it.
TEST_P(UpdateResultAlert, ShowsItsTextsAndFollowsTheButtons) {
    const ResultCase& c = GetParam();
    alerts.answerNext(Alerts::firstButton);
    UpdateDialogs::presentUpdateResult(c.result);
    std::vector<Alert> expected{c.alert};
    // An alert with one button is shown once. The others are shown again and answered with the
    // second button; both passes share one workspace, so the single URL expected below must come
    // from the first pass and the second must add none.
    if (c.alert.buttons.size() > 1) {
        alerts.answerNext(Alerts::secondButton);
        UpdateDialogs::presentUpdateResult(c.result);
        expected.push_back(c.alert);
    }
    EXPECT_EQ(alerts.shownAlerts(), expected);
    EXPECT_EQ(desktop.workspace().openAttempts(), c.openedByFirstButton);
}

const QString availableLead = "You have version 1.4.2. Version 1.5 is available.";
const QString askToDownload = "\n\nDownload it now?";
const Alert available{
    "A new version is available", {}, AlertStyle::informational, {"Download", "Later"}};

Alert availableWith(const QString& text) {
    Alert alert = available;
    alert.informativeText = text;
    return alert;
}

// Notes are expected exactly as they came, outer spaces included, so three spaces still make a
// paragraph. Absent and empty notes give the same text: the lead followed directly by the
// question.
INSTANTIATE_TEST_SUITE_P(
    , UpdateResultAlert,
    testing::Values(
        ResultCase{"upToDate",
                   Result::upToDate("1.4.2"),
                   {QStringLiteral(u"You\u2019re up to date"),
                    "Quillet 1.4.2 is the latest version.",
                    AlertStyle::informational,
                    {"OK"}},
                   {}},
        ResultCase{"updateWithNotes",
                   Result::updateAvailable("1.5", "1.4.2", download, " Faster.\nSmaller. "),
                   availableWith(availableLead + "\n\n Faster.\nSmaller. " + askToDownload),
                   {download}},
        ResultCase{"updateWithoutNotes",
                   Result::updateAvailable("1.5", "1.4.2", download, std::nullopt),
                   availableWith(availableLead + askToDownload),
                   {download}},
        ResultCase{"emptyNotesShowNoParagraph",
                   Result::updateAvailable("1.5", "1.4.2", download, ""),
                   availableWith(availableLead + askToDownload),
                   {download}},
        ResultCase{"spacesAreAParagraph",
                   Result::updateAvailable("1.5", "1.4.2", download, "   "),
                   availableWith(availableLead + "\n\n   " + askToDownload),
                   {download}},
        ResultCase{"failed",
                   Result::failed("The request to the server at quillet.app:443 timed out."),
                   {QStringLiteral(u"Couldn\u2019t check for updates"),
                    "The request to the server at quillet.app:443 timed out.\n\nYou can always "
                    "download the latest version from " +
                        UpdateChecker::websiteURL().host() + ".",
                    AlertStyle::warning,
                    {"Open Website", "Close"}},
                   {UpdateChecker::websiteURL()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDialogsTest, TheResultClosesTheProgressAlertAndOpensOnTopOfIt) {
    // The user takes 1 s to read the result: it opens at 2 s and is answered at 3 s, the time
    // checked at the end.
    alerts.answerNext(Alerts::firstButton, 1);
    UpdateDialogs::checkForUpdates(checkAnswering(Result::upToDate("1.4.2"), 2));

    ASSERT_EQ(alerts.shown().size(), 2u);
    const auto& shownProgress = alerts.shown()[0];
    EXPECT_TRUE(shownProgress.isProgress);
    EXPECT_EQ(shownProgress.alert, progress);
    EXPECT_EQ(shownProgress.endedAt, 2);
    EXPECT_EQ(shownProgress.answer, std::nullopt) << "closed by the result, not by the user";
    EXPECT_EQ(alerts.shown()[1].alert.messageText, QStringLiteral(u"You\u2019re up to date"));
    EXPECT_EQ(alerts.shown()[1].shownAt, 2);
    EXPECT_EQ(queue.now(), 3) << "the progress alert's modal run lasts until the result is read";
}

TEST_F(UpdateDialogsTest, CancelStopsTheCheckAndNoResultFollows) {
    // checkForUpdates does not return while the progress alert is up, so the press has to come
    // from inside its run and be scripted before the call.
    alerts.whileNextProgressShown([this](SimulatedProgressAlert& shown) {
        queue.advance(0.5);
        shown.pressCancel();
    });
    UpdateDialogs::checkForUpdates(checkAnswering(Result::failed("Offline."), 2));

    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].answer, Alerts::firstButton) << "Cancel";
    EXPECT_EQ(cancelledAt, 0.5);

    // The answer is still queued for 2 s. Draining the queue lets it come due, so an alert opened
    // late would be counted here.
    queue.runUntilIdle();
    EXPECT_EQ(alerts.shown().size(), 1u) << "no result after Cancel";
    EXPECT_TRUE(desktop.workspace().openAttempts().isEmpty());
}

// The same on the desktop's own dialogs, against a server on loopback: the progress dialog gives
// way to the result's message box from inside its own modal loop.
TEST(UpdateDialogsOnQt, TheResultBoxReplacesTheProgressDialog) {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    services.alerts = std::make_unique<QtAlerts>();
    Platform::Scope scope(std::move(services));
    LoopbackHttpServer server;
    server.respondWith(LoopbackHttpServer::Response::untilClose(
        200, {R"({"version":"99","url":"https://quillet.app/download/"})"}));

    QString shownTitle;
    // Polls every 0.01 s until the active modal widget is a message box; the cast gives null both
    // for no modal widget and for one of another type. It refers to itself and to the locals by
    // reference, so those must live until the last poll has run.
    std::function<void()> answerTheResult = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return Platform::mainQueue().postAfter(0.01, answerTheResult);
        shownTitle = box->text();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Later")
                button->click();
        }
    };
    // Posted before the check starts, because checkForUpdates blocks until the result box is
    // closed and the poll has to run inside that call.
    Platform::mainQueue().post(answerTheResult);
    // A progress dialog that the result failed to close would otherwise hold the test forever.
    QObject guard;
    // The guard is the timer's context object: its destruction at the end of the test drops the
    // shot before it could close a later test's dialog.
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a dialog is still shown";
            modal->close();
        }
    });
    // The real check runs here, pointed at the loopback server. Its version 99 has to be newer
    // than the running one for the expected title to appear.
    UpdateDialogs::checkForUpdates([&](UpdateChecker::Answer answer) {
        return UpdateChecker::check(std::move(answer), QUrl(server.baseURL() + "/appcast.json"));
    });

    EXPECT_EQ(shownTitle, "A new version is available");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
