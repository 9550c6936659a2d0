/*
 * Drives the shortcut recorder button as a user would, in a real window with a text field beside
 * it. A click starts a recording, and the next keys cancel it, are refused with a beep, or become
 * the new shortcut, which is reported through onChange. The fixture collects the reports and the
 * beeps so that tests can compare them. A table of key events covers the rules for single keys,
 * and the remaining tests cover what else ends a recording and that keys typed meanwhile reach
 * neither the field nor an action.
 */
#include "Settings/ShortcutRecorderButton.h"

#include "Core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

// Shown as Ctrl+Alt+P, so cmdKey reads as Ctrl and optionKey as Alt on this desktop.
constexpr KeyboardShortcut current{35, KeyboardShortcut::cmdKey | KeyboardShortcut::optionKey};

// Replaces the audible beep with a counter, so a refused key can be checked as a number and the
// tests stay silent.
class CountingRecorder : public ShortcutRecorderButton {
public:
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

// A window with the recorder showing Ctrl+Alt+P and a text field beside it.
class ShortcutRecorderTest : public testing::Test {
protected:
    QWidget window;
    // Created without a parent. The layout in SetUp hands this and the recorder to the window,
    // which deletes them, so nothing here may delete them.
    QLineEdit* field = new QLineEdit;
    CountingRecorder* recorder = new CountingRecorder;
    std::vector<KeyboardShortcut> changes;
    bool keysReachedTheFieldDuringChange = false;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(recorder);
        recorder->shortcut = current;
        recorder->updateTitle();
        recorder->onChange = [this](const KeyboardShortcut& shortcut) {
            changes.push_back(shortcut);
            // The application's keys are its own again by now.
            QTest::keyClick(field, Qt::Key_X);
            // The field starts empty, so it equals "x" only if this one key got through and no
            // earlier key leaked in. A second report would make it "xx" and turn the flag false
            // again.
            keysReachedTheFieldDuringChange = field->text() == "x";
        };
        window.show();
        window.activateWindow();
        // Focus and shortcuts depend on an active window, and activation may arrive later from the
        // window system. If it never does, the failed assertion keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void click() { QTest::mouseClick(recorder, Qt::LeftButton); }
};

TEST_F(ShortcutRecorderTest, ShowsItsShortcutInTheDesktopsWordsOrAskForOne) {
    EXPECT_EQ(recorder->text(), "Ctrl+Alt+P");
    ShortcutRecorderButton empty;
    EXPECT_EQ(empty.text(), "Click to record");
    // Strong focus means that both a click and Tab can focus the button, and a recording relies on
    // focus, as losing it cancels.
    EXPECT_EQ(empty.focusPolicy(), Qt::StrongFocus);
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The physical place of the key as an X11 keycode. With 0 the key has to be recognised by its
    // Qt key alone.
    quint32 nativeScanCode;
    std::optional<KeyboardShortcut> recorded; // none: the recording is cancelled or goes on
    bool keepsRecording;
    int beeps;
};

// GoogleTest finds this by argument type and uses it to show a failing row by name, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class ShortcutRecorderKeys : public ShortcutRecorderTest,
                             public testing::WithParamInterface<KeyCase> {
protected:
    // The events a window gets for one key, in the order it gets them.
    void type(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
        // Qt sends ShortcutOverride ahead of a key press so that a widget can claim the key before
        // shortcuts see it. The events are built by hand because QTest::keyClick has no argument
        // for the scan code.
        for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, scanCode, 0, 0);
            QApplication::sendEvent(recorder, &event);
        }
    }
};

TEST_P(ShortcutRecorderKeys, EndsKeepsOrRecords) {
    const KeyCase& c = GetParam();
    click();
    ASSERT_TRUE(recorder->isRecording());
    ASSERT_EQ(recorder->text(), "Type shortcut\u2026");

    type(c.key, c.modifiers, c.nativeScanCode);

    EXPECT_EQ(recorder->isRecording(), c.keepsRecording);
    EXPECT_EQ(recorder->beeps, c.beeps);
    // When nothing is recorded, the shortcut from before the click has to remain.
    EXPECT_EQ(recorder->shortcut, c.recorded.value_or(current));
    if (c.recorded) {
        // Exactly one report is expected, although the recorder gets three events for the key.
        EXPECT_EQ(changes, std::vector<KeyboardShortcut>{*c.recorded});
        EXPECT_TRUE(keysReachedTheFieldDuringChange);
    } else {
        EXPECT_TRUE(changes.empty());
    }
    if (!c.keepsRecording) {
        EXPECT_EQ(recorder->text(), recorder->shortcut->desktopDisplayString());
    }
}

using K = KeyboardShortcut;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
// X11 keycodes of the keys at the places of 1, P and the numeric pad's 1.
constexpr quint32 digitOnePlace = 10, pPlace = 33, cPlace = 54, keypadOnePlace = 87;
// Qt names a key of another alphabet by its capital letter; Russian layouts type З at P's place.
constexpr int cyrillicZe = 0x0417;

// Ctrl is recorded as cmdKey, Alt as optionKey and Super as controlKey; Shift alone isn't enough.
// Where a place is given it settles the key: "!" at keycode 10 is recorded as key 18, the key of
// the digit 1, while the numeric pad's 1 at keycode 87 is key 83. Refusing a key keeps the
// recording open, so the user can try again. Plain Ctrl+C is refused, but Ctrl+Shift+C is a
// different combination and is accepted. The lambda at the end names each test after its row, so
// row names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    , ShortcutRecorderKeys,
    testing::Values(
        KeyCase{"escapeCancels", Qt::Key_Escape, {}, 0, std::nullopt, false, 0},
        KeyCase{"deleteCancels", Qt::Key_Backspace, {}, 0, std::nullopt, false, 0},
        KeyCase{"forwardDeleteCancels", Qt::Key_Delete, {}, 0, std::nullopt, false, 0},
        KeyCase{"deleteCancelsWithModifiers", Qt::Key_Backspace, ctrl, 0, std::nullopt, false, 0},
        KeyCase{"shiftAloneBeeps", Qt::Key_P, shift, 0, std::nullopt, true, 1},
        KeyCase{"noModifierBeeps", Qt::Key_P, {}, 0, std::nullopt, true, 1},
        KeyCase{"modifierKeyAloneIsSwallowed", Qt::Key_Control, ctrl, 0, std::nullopt, true, 0},
        KeyCase{"ctrlShiftP", Qt::Key_P, ctrl | shift, 0, K{35, K::cmdKey | K::shiftKey}, false, 0},
        KeyCase{"altF5", Qt::Key_F5, Qt::AltModifier, 0, K{96, K::optionKey}, false, 0},
        KeyCase{"superSpace", Qt::Key_Space, Qt::MetaModifier, 0, K{49, K::controlKey}, false, 0},
        KeyCase{"shiftedSymbolByPlace", Qt::Key_Exclam, ctrl | shift, digitOnePlace,
                K{18, K::cmdKey | K::shiftKey}, false, 0},
        KeyCase{"otherAlphabetByPlace", cyrillicZe, ctrl, pPlace, K{35, K::cmdKey}, false, 0},
        KeyCase{"numericPadByPlace", Qt::Key_1, ctrl | Qt::KeypadModifier, keypadOnePlace,
                K{83, K::cmdKey}, false, 0},
        KeyCase{"unknownKeyBeeps", cyrillicZe, ctrl, 0, std::nullopt, true, 1},
        // The keys Quillet types itself, by place too.
        KeyCase{"ctrlCBeeps", Qt::Key_C, ctrl, 0, std::nullopt, true, 1},
        KeyCase{"ctrlVBeeps", Qt::Key_V, ctrl, 0, std::nullopt, true, 1},
        KeyCase{"ctrlXBeeps", Qt::Key_X, ctrl, 0, std::nullopt, true, 1},
        KeyCase{"ctrlCOfAnotherAlphabetBeeps", 0x0421, ctrl, cPlace, std::nullopt, true, 1},
        KeyCase{"ctrlShiftC", Qt::Key_C, ctrl | shift, 0, K{8, K::cmdKey | K::shiftKey}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortcutRecorderTest, APolishStartingEndsTheRecording) {
    click();
    ASSERT_TRUE(recorder->isRecording());
    // Nobody touches the button here: it listens for the notification itself and goes back to its
    // old title before post returns.
    NotificationCenter::defaultCenter().post(ShortcutRecorderButton::polishStarted);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->text(), "Ctrl+Alt+P");
    // Ctrl+C is one of the keys that Quillet types itself, and after the end of the recording it
    // must not be reported as a change.
    QTest::keyClick(recorder, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ShortcutRecorderTest, AcceptedShortcutReadsInTheDesktopsWords) {
    click();
    QTest::keyClick(recorder, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder->text(), "Ctrl+Shift+P");
}

TEST_F(ShortcutRecorderTest, ASecondClickOrLosingFocusCancels) {
    click();
    click();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->text(), "Ctrl+Alt+P");

    click();
    // Makes sure the click gave the recorder focus, as otherwise the next line would take nothing
    // away from it and prove nothing.
    ASSERT_TRUE(recorder->hasFocus());
    field->setFocus();
    EXPECT_FALSE(recorder->isRecording());
    // The field has the focus now, and a combination that would have been accepted a moment ago
    // leaves the shortcut alone.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(recorder->shortcut, current);
    EXPECT_TRUE(changes.empty());
}

// Counts the key events that reach the object it watches.
class KeyEventCount : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++count;
        // False lets the event continue to the field, so counting doesn't change what happens to
        // it.
        return false;
    }
};

TEST_F(ShortcutRecorderTest, AModifierPressedAloneReachesNoOtherControlWhileRecording) {
    KeyEventCount reached;
    field->installEventFilter(&reached);
    click();
    // Eight events in all, a press and a release for each modifier, are aimed at the field. None
    // may arrive, and as a modifier is only the start of a combination, none may beep or end the
    // recording either.
    for (const Qt::Key modifier : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta}) {
        QTest::keyPress(field, modifier);
        QTest::keyRelease(field, modifier);
    }
    EXPECT_EQ(reached.count, 0);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->beeps, 0);
}

TEST_F(ShortcutRecorderTest, TypedKeysReachNoOtherControlAndNoShortcutWhileRecording) {
    int triggered = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });

    click();
    // Keys without a modifier are refused, so there is one beep per letter and none for its
    // release, although the field was the target.
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(recorder->beeps, 2);
    // The same combination belongs to the action. While recording, the recorder takes it first and
    // stores it as key 40, which also ends the recording.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(changes, (std::vector<KeyboardShortcut>{{40, K::cmdKey | K::optionKey}}));

    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered, 1) << "the shortcut works again once recording ended";
}

} // namespace
