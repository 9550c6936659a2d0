/*
 * Drives real Qt message boxes and progress dialogs through the platform's alert interface. A test
 * installs a Qt queue and Qt alerts with `Platform::Scope`, hands `whenModalShown` an action, then
 * calls `runModal`, which blocks. The action runs inside that nested loop, inspects the dialog and
 * ends it, so it has to be queued before `runModal`: nothing after that call runs while the dialog
 * is open.
 */
#include "Platform/Linux/QtAlerts.h"
#include "Platform/Linux/QtMainQueue.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

PlatformServices qtDesktop() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    services.alerts = std::make_unique<QtAlerts>();
    return services;
}

// Runs `act` on the modal dialog once it is shown, from the main queue: so it also proves that the
// nested loop serves the queue.
void whenModalShown(std::function<void(QWidget&)> act) {
    // Polls every 10 ms, handing `act` on to the next poll until a modal widget exists. The lambda
    // is `mutable` because moving out of a const capture would copy instead.
    Platform::mainQueue().postAfter(0.01, [act = std::move(act)]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(*modal);
        else
            whenModalShown(std::move(act));
    });
}

QStringList buttonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text();
    // Sorted because `QMessageBox::buttons()` need not list buttons in the order they were added.
    // Callers sort their expected texts too.
    texts.sort();
    return texts;
}

TEST(QtAlertBody, ALongBodyScrollsAndTheButtonsStayOnScreen) {
    Platform::Scope scope{qtDesktop()};
    // The first body is 8000 lines, 64000 characters, far taller than a screen. The second has 7
    // characters, so it alone takes the `body.size() < 10` branch below.
    for (const QString& body : {QString("Faster.\n").repeated(8000), QString("Faster.")}) {
        SCOPED_TRACE(body.size());
        whenModalShown([&](QWidget& modal) {
            const QRect screen = modal.screen()->availableGeometry();
            EXPECT_LE(modal.height(), screen.height());
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->informativeText(), body);
            QAbstractButton* ok = box->buttons().front();
            EXPECT_TRUE(ok->isVisible());
            // Maps the button's bottom edge into the dialog's coordinates. A button pushed out
            // below the dialog would give a y greater than its height.
            EXPECT_LE(ok->mapTo(&modal, QPoint(0, ok->height())).y(), modal.height());
            // A short body is shown whole.
            if (body.size() < 10) {
                // Qt's own object name for the label that holds the informative text. Its visible
                // region matches its full size only if nothing clips it.
                auto* label = modal.findChild<QLabel*>("qt_msgbox_informativelabel");
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->visibleRegion().boundingRect().size(), label->size());
            }
            // Ends the box, so `runModal` returns and the loop goes on to the next body.
            ok->click();
        });
        Platform::alerts().runModal(
            {"A new version is available", body, AlertStyle::informational, {"OK"}});
    }
}

struct KeyCase {
    const char* name;
    // May be empty: the box then shows a single OK button.
    QStringList buttons;
    Qt::Key key;
    // Index into `buttons` of the expected choice, or 0 for the lone OK.
    int answer;
};

class QtAlertKeys : public testing::TestWithParam<KeyCase> {
protected:
    // A fixture member, so the Qt services are in place for the whole test body and set up afresh
    // for each case.
    Platform::Scope scope{qtDesktop()};
};

TEST_P(QtAlertKeys, ReturnChoosesTheFirstButtonAndEscapeTheLast) {
    const KeyCase& c = GetParam();
    const Alert alert{"Message", "<b>Not markup</b>", AlertStyle::warning, c.buttons};
    whenModalShown([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Message");
        EXPECT_EQ(box->informativeText(), "<b>Not markup</b>");
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // A `QLabel` left on its default text format would take this string for rich text and
            // hide the tags, so the body's label has to be set to plain text.
            if (label->text() == "<b>Not markup</b>") {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        }
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        QStringList expected = c.buttons.isEmpty() ? QStringList{"OK"} : c.buttons;
        expected.sort();
        EXPECT_EQ(buttonTexts(*box), expected);
        // The key goes to the box, not to a button, so the box's default and escape buttons decide
        // the answer. With Yes, Maybe and No, Escape picks No and `runModal` returns 2.
        QTest::keyClick(box, c.key);
    });
    EXPECT_EQ(Platform::alerts().runModal(alert), c.answer);
}

// With no buttons given, OK is both first and last, so Return and Escape both answer 0. The case
// names become part of the test names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    QtAlerts, QtAlertKeys,
    testing::Values(KeyCase{"ReturnWithTwo", {"Open Settings", "Cancel"}, Qt::Key_Return, 0},
                    KeyCase{"EscapeWithTwo", {"Open Settings", "Cancel"}, Qt::Key_Escape, 1},
                    KeyCase{"EscapeWithThree", {"Yes", "Maybe", "No"}, Qt::Key_Escape, 2},
                    KeyCase{"ReturnWithNone", {}, Qt::Key_Return, 0},
                    KeyCase{"EscapeWithNone", {}, Qt::Key_Escape, 0}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(QtAlerts, TheInformationalStyleShowsTheInformationIconAndAClickAnswersItsButton) {
    Platform::Scope scope{qtDesktop()};
    whenModalShown([](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Second")
                button->click();
        }
    });
    EXPECT_EQ(Platform::alerts().runModal(
                  {"Quillet", "Body", AlertStyle::informational, {"First", "Second", "Third"}}),
              Alerts::secondButton);
}

TEST(QtAlerts, AProgressAlertShowsItsTextsWithASpinnerUntilCodeClosesIt) {
    Platform::Scope scope{qtDesktop()};
    const auto progress = Platform::alerts().makeProgressAlert("Checking…", "Contacting host.");
    // The queued action reaches the alert through a weak pointer, so it does not keep the alert
    // alive; `progress` owns it.
    std::weak_ptr<ProgressAlert> held = progress;
    whenModalShown([held](QWidget& modal) {
        QStringList texts;
        for (QLabel* label : modal.findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains("Checking…"));
        EXPECT_TRUE(texts.contains("Contacting host."));
        const auto* spinner = modal.findChild<QProgressBar*>();
        ASSERT_NE(spinner, nullptr);
        // A `QProgressBar` whose minimum and maximum are both 0 shows a busy indicator instead of
        // a percentage.
        EXPECT_EQ(spinner->maximum(), 0);
        const auto buttons = modal.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        // The button text may carry an `&` that marks its keyboard shortcut.
        EXPECT_EQ(buttons.front()->text().remove('&'), "Cancel");
        if (const auto shown = held.lock())
            shown->close();
    });
    progress->runModal();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtAlerts, AProgressAlertEndsOnCancelAndAtOnceWhenClosedBeforeShowing) {
    Platform::Scope scope{qtDesktop()};
    const auto cancelled = Platform::alerts().makeProgressAlert("Checking…", "");
    whenModalShown([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    cancelled->runModal();
    cancelled->close(); // after the end: nothing

    const auto early = Platform::alerts().makeProgressAlert("Checking…", "");
    // Closing first makes the later `runModal` return at once. No action is queued for this alert,
    // so nothing here would dismiss a dialog if one opened.
    early->close();
    early->runModal();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
