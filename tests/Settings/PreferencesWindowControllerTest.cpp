// The Shortcuts window: its layout, the recorders saving at once, Restore Defaults, on a desktop
// without hot keys the commands to bind in their place, and on one that binds the shortcuts itself
// what it assigned.
#include "Settings/PreferencesWindowController.h"

#include "Core/NotificationCenter.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedHotKeys.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Settings/HotKeyManager.h"
#include "Settings/Settings.h"
#include "Settings/ShortcutRecorderButton.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using K = KeyboardShortcut;

// The window on a settings file of its own, counting the shortcut-change notifications.
class PreferencesWindowTest : public testing::Test {
protected:
    SimulatedDesktop desktop;
    QTemporaryDir folder;
    QString path = folder.filePath("Quillet.conf");
    Settings settings{path};
    PreferencesWindowController controller{settings};
    // Stands for the observer in the notification centre, so the subscription belongs to an object
    // of the fixture and not to the window being tested.
    QObject observing;
    int notifications = 0;

    // Subscribes after the fixture is built. A setter that a test calls itself counts too, so a
    // test that prepares values that way has to reset the counter.
    void SetUp() override {
        NotificationCenter::defaultCenter().addObserver(Settings::shortcutsChanged, &observing,
                                                        [this] { ++notifications; });
    }

    // Recording needs an active window to receive keys. A failed ASSERT ends this helper but not
    // the test that called it.
    void showAndActivate() {
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.window()));
    }
    // The click puts the recorder into recording, and the key press with its modifiers then ends
    // it with a new combination.
    void record(ShortcutRecorderButton& recorder, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(&recorder, Qt::LeftButton);
        QTest::keyClick(&recorder, key, modifiers);
    }
    // Finds a control by its exact text, labels before buttons, and returns the first match or
    // null. Hidden widgets are found too, so a caller who cares about visibility has to check it.
    QWidget* labelled(const QString& text) const {
        for (auto* label : controller.window().findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        for (auto* button : controller.window().findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
};

TEST_F(PreferencesWindowTest, ATitledFixedWindowWithTheControlsStackedFromTheTop) {
    showAndActivate();
    QWidget& window = controller.window();
    EXPECT_EQ(window.windowTitle(), "Quillet Shortcuts");
    EXPECT_EQ(window.size(), QSize(460, 280));
    // The available geometry leaves out panels and docks, so the centre meant is that of the free
    // area and not of the whole screen.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_EQ(window.frameGeometry().center(), screenCentre);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    QWidget* heading = labelled("Global shortcuts");
    QWidget* explanation =
        labelled("Click a field and press a new combination. It must include Ctrl, Alt or Super. "
                 "Press Esc to cancel or Delete to keep the current one.");
    QWidget* preview = labelled("Polish & preview:");
    QWidget* instant = labelled("Polish & replace now:");
    QWidget* undo = labelled("Undo last polish:");
    QWidget* restore = labelled("Restore Defaults");
    // Checked together before any of them is used, because a changed text would make labelled()
    // return null and the lines below would crash.
    ASSERT_TRUE(heading && explanation && preview && instant && undo && restore);
    EXPECT_TRUE(heading->font().bold());
    EXPECT_EQ(heading->font().pointSizeF(), 14);
    EXPECT_EQ(explanation->font().pointSizeF(), 11);

    // A widget's own position is relative to its parent. Mapping to the window puts all controls
    // in one coordinate system, whatever containers they are nested in.
    auto frame = [&](QWidget* widget) {
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    };
    ShortcutRecorderButton& selection = controller.selectionRecorder();
    ShortcutRecorderButton& instantRecorder = controller.instantRecorder();
    ShortcutRecorderButton& undoRecorder = controller.undoRecorder();
    EXPECT_EQ(frame(heading).topLeft(), QPoint(24, 24));
    const int gridTop = frame(&selection).top();
    // QRect::bottom() is the last row inside the rectangle, so the 1 steps to the first row below
    // it and the 16 is the gap. A heading at 24 that is 20 high has its bottom at 43, and the
    // recorders would then start at 60.
    EXPECT_EQ(gridTop, frame(heading).bottom() + 1 + 16);
    EXPECT_EQ(frame(&instantRecorder).top(), frame(&selection).bottom() + 1 + 12);
    EXPECT_EQ(frame(&undoRecorder).top(), frame(&instantRecorder).bottom() + 1 + 12);
    EXPECT_EQ(frame(explanation).top(), frame(&undoRecorder).bottom() + 1 + 8);
    EXPECT_EQ(frame(restore).top(), frame(explanation).bottom() + 1 + 16);
    EXPECT_EQ(frame(restore).left(), 24);
    // Leaves the same margin of 24 on the right as on the left: the text must wrap by 436 in a
    // window 460 wide.
    EXPECT_LE(frame(explanation).right(), 460 - 24);
    EXPECT_EQ(selection.width(), 170);
    EXPECT_EQ(instantRecorder.width(), 170);
    EXPECT_EQ(undoRecorder.width(), 170);
    EXPECT_EQ(frame(preview).right(), frame(instant).right()) << "labels end on one edge";
    EXPECT_EQ(frame(preview).right(), frame(undo).right());
    // The recorders form a column that starts 12 pixels after the common right edge of the labels.
    // The 1 is again the step past the last column inside the rectangle.
    EXPECT_EQ(frame(&selection).left(), frame(preview).right() + 1 + 12);
}

TEST_F(PreferencesWindowTest, SaysUnderEachShortcutThatAlsoSwitchesTheLayoutThatItDoes) {
    // Set before the window is shown, so the notes are already right when it opens.
    desktop.hotKeys().setLayoutSwitchModifiers({K::optionKey | K::shiftKey});
    const QString note = "This combination also switches the keyboard layout on this desktop.";
    showAndActivate();
    // Collects visible labels only, because a note that does not apply may still exist as a hidden
    // label.
    std::vector<QLabel*> shown;
    for (auto* label : controller.window().findChildren<QLabel*>())
        if (label->text() == note && label->isVisible())
            shown.push_back(label);
    // Ctrl+Alt+Shift+P holds Alt+Shift; Ctrl+Alt+P does not.
    ASSERT_EQ(shown.size(), 1u);
    ShortcutRecorderButton& instant = controller.instantRecorder();
    // The note has to start at or below the lower edge of the instant recorder, which shows that
    // it belongs to that shortcut and not to the one above.
    EXPECT_GE(shown.front()->mapTo(&controller.window(), QPoint(0, 0)).y(),
              instant.mapTo(&controller.window(), QPoint(0, 0)).y() + instant.height());
    EXPECT_LE(shown.front()->mapTo(&controller.window(), QPoint(0, shown.front()->height())).y(),
              controller.window().height())
        << "the window made room";

    // Without Shift the combination no longer contains Alt+Shift, so the note must go as soon as
    // the recording ends, without reopening the window.
    record(controller.instantRecorder(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(shown.front()->isVisible());
}

TEST_F(PreferencesWindowTest, ShowsTheStoredValuesEvenWhenChangedBehindItsBack) {
    showAndActivate();
    EXPECT_EQ(controller.selectionRecorder().text(), "Ctrl+Alt+P");
    EXPECT_EQ(controller.instantRecorder().text(), "Ctrl+Alt+Shift+P");
    controller.window().close();

    // A second Settings on the same file changes the values while the window is closed, so they
    // can appear only if show() reads them again.
    Settings elsewhere{path};
    // The stored modifier names differ from the ones shown: controlKey appears as Super, cmdKey as
    // Ctrl and optionKey as Alt. Key 49 with controlKey therefore reads "Super+Space".
    elsewhere.setSelectionShortcut({49, K::controlKey});
    elsewhere.setInstantShortcut({40, K::cmdKey | K::shiftKey});
    showAndActivate();
    EXPECT_EQ(controller.selectionRecorder().text(), "Super+Space");
    EXPECT_EQ(controller.instantRecorder().text(), "Ctrl+Shift+K");
}

TEST_F(PreferencesWindowTest, SavesEachRecordingAtOnceEvenTheSameForBoth) {
    showAndActivate();
    record(controller.selectionRecorder(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(notifications, 1);
    // The same combination as the one just saved for the selection shortcut. It is accepted and
    // announced like any other, and the first one keeps its value.
    record(controller.instantRecorder(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(notifications, 2);
    record(controller.undoRecorder(), Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(notifications, 3);
    // What Ctrl+Alt+K is stored as: Ctrl becomes cmdKey and Alt becomes optionKey.
    const KeyboardShortcut both{40, K::cmdKey | K::optionKey};
    EXPECT_EQ(settings.selectionShortcut(), both);
    EXPECT_EQ(settings.instantShortcut(), both);
    EXPECT_EQ(settings.undoShortcut(), (KeyboardShortcut{32, K::cmdKey | K::optionKey}));
}

TEST_F(PreferencesWindowTest, RestoreDefaultsStoresEachWithANotificationEachAndShowsThem) {
    settings.setSelectionShortcut({49, K::controlKey});
    settings.setInstantShortcut({40, K::cmdKey});
    settings.setUndoShortcut({40, K::controlKey});
    showAndActivate();
    // The three setters above have sent notifications of their own, so counting starts again here
    // and covers the button alone.
    notifications = 0;

    QTest::mouseClick(labelled("Restore Defaults"), Qt::LeftButton);
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(settings.selectionShortcut(), Settings::defaultSelectionShortcut);
    EXPECT_EQ(settings.instantShortcut(), Settings::defaultInstantShortcut);
    EXPECT_EQ(settings.undoShortcut(), Settings::defaultUndoShortcut);
    EXPECT_EQ(controller.selectionRecorder().text(), "Ctrl+Alt+P");
    EXPECT_EQ(controller.instantRecorder().text(), "Ctrl+Alt+Shift+P");
    EXPECT_EQ(controller.undoRecorder().text(), "Ctrl+Alt+Z");
}

TEST_F(PreferencesWindowTest, ClosingHidesTheSameWindowAndEndsARecording) {
    showAndActivate();
    QWidget* window = &controller.window();
    ShortcutRecorderButton* selection = &controller.selectionRecorder();
    QTest::mouseClick(selection, Qt::LeftButton);
    ASSERT_TRUE(selection->isRecording());

    window->close();
    EXPECT_FALSE(window->isVisible());
    // Closing cancels the recording. Nothing is stored, so no notification is sent, and the old
    // combination is back in the field when the window is shown again.
    EXPECT_FALSE(selection->isRecording());
    EXPECT_EQ(notifications, 0);

    showAndActivate();
    EXPECT_EQ(&controller.window(), window);
    EXPECT_EQ(&controller.selectionRecorder(), selection);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(selection->text(), "Ctrl+Alt+P");
}

} // namespace

// A desktop that lets no application have hot keys (XDG_CURRENT_DESKTOP as named), and the part of
// the window's explanation that says where that desktop binds a key.
struct BindingPlaceCase {
    // Becomes the suffix of the test's name, which is why it is a plain word and not the desktop
    // string itself.
    const char* name;
    const char* desktop;
    const char* place;
};

// Covers the window where hot keys cannot be registered at all. The user then has to bind a
// command in the desktop's own settings, so the window shows commands and directions instead of
// recorders.
class PreferencesWindowWithoutHotKeysTest : public testing::TestWithParam<BindingPlaceCase> {
protected:
    // Runs before the test builds its manager and its window, so both find the named desktop with
    // hot keys already withheld. The old value is kept because the environment is shared by the
    // whole process.
    void SetUp() override {
        previousDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", GetParam().desktop);
        desktop.hotKeys().withholdHotKeys();
    }
    void TearDown() override { qputenv("XDG_CURRENT_DESKTOP", previousDesktop); }

    // A label counts as visible only while its window is shown, so the controller has to be shown
    // before this is called.
    QStringList shownTexts(const PreferencesWindowController& controller) const {
        QStringList texts;
        for (const QLabel* label : controller.window().findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    }

    QByteArray previousDesktop;
    SimulatedDesktop desktop;
    QTemporaryDir folder;
    Settings settings{folder.filePath("Quillet.conf")};
};

TEST_P(PreferencesWindowWithoutHotKeysTest, ShowsTheCommandsToBindAndWhereInPlaceOfTheRecorders) {
    // Built before the window, so a manager already exists when the window works out what to show.
    HotKeyManager hotKeys;
    PreferencesWindowController controller{settings};
    controller.show();
    const QStringList texts = shownTexts(controller);
    EXPECT_TRUE(texts.contains("quillet --polish")) << qPrintable(texts.join(" | "));
    EXPECT_TRUE(texts.contains("quillet --polish-now")) << qPrintable(texts.join(" | "));
    // The filter matches a part of each text, so the place may stand inside a longer explanation.
    // Exactly one match means that directions for one desktop are shown, once.
    EXPECT_TRUE(texts.filter(GetParam().place).size() == 1) << qPrintable(texts.join(" | "));
    EXPECT_FALSE(controller.selectionRecorder().isVisible());
    EXPECT_FALSE(controller.instantRecorder().isVisible());
    // Restore Defaults has to be hidden as well, since there are no recorded combinations here to
    // restore.
    for (const QPushButton* button : controller.window().findChildren<QPushButton*>())
        EXPECT_FALSE(button->isVisible()) << qPrintable(button->text());
}

// XDG_CURRENT_DESKTOP can be a list separated by colons, and "ubuntu:GNOME" checks that GNOME is
// recognised within one. Hyprland stands for a desktop without directions of its own and gets the
// general wording.
INSTANTIATE_TEST_SUITE_P(
    Desktops, PreferencesWindowWithoutHotKeysTest,
    testing::Values(BindingPlaceCase{"Gnome", "ubuntu:GNOME", "Custom Shortcuts"},
                    BindingPlaceCase{"Kde", "KDE", "Add New \u2192 Command or Script"},
                    BindingPlaceCase{"Sway", "sway", "bindsym Ctrl+Alt+p exec quillet --polish"},
                    BindingPlaceCase{"Other", "Hyprland", "your desktop's keyboard settings"}),
    [](const testing::TestParamInfo<BindingPlaceCase>& info) { return info.param.name; });

namespace {

// A desktop that binds the shortcuts itself (a Wayland desktop's portal), which can or cannot open
// its own settings of them, on a KDE desktop; the shortcuts bound as start-up binds them, again at
// every change of the settings.
class PreferencesWindowOnTheDesktopTest : public testing::TestWithParam<bool> {
protected:
    // The environment and the parameter have to be in place before the window is built, which is
    // why the controller is a pointer filled here. Nothing is bound yet: the first binding comes
    // from a test's own call or from a change of the settings.
    void SetUp() override {
        previousDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        onTheDesktop.offerSettings(GetParam());
        controller = std::make_unique<PreferencesWindowController>(settings);
        NotificationCenter::defaultCenter().addObserver(Settings::shortcutsChanged, &observing,
                                                        [this] { bind(); });
    }
    void TearDown() override { qputenv("XDG_CURRENT_DESKTOP", previousDesktop); }

    // Offers the desktop the two shortcuts with their current combinations and with handlers that
    // do nothing, as these tests look at the window and not at presses. Running the queue lets the
    // desktop's answer arrive before the caller reads the window.
    void bind() {
        hotKeys.bindThroughDesktop(
            {{HotKeyManager::previewShortcutID, HotKeyManager::previewShortcutDescription,
              settings.selectionShortcut(), [] {}},
             {HotKeyManager::instantShortcutID, HotKeyManager::instantShortcutDescription,
              settings.instantShortcut(), [] {}}});
        desktop.mainQueue().runUntilIdle();
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (const QLabel* label : controller->window().findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    }
    // Gives null for a button that is hidden as well as for one that does not exist, so a test can
    // use the result to ask whether the user is offered it.
    QPushButton* button(const QString& text) const {
        for (QPushButton* button : controller->window().findChildren<QPushButton*>())
            if (button->text() == text && button->isVisible())
                return button;
        return nullptr;
    }

    QByteArray previousDesktop;
    SimulatedDesktop desktop;
    // Has to come before the manager below: the desktop is switched to binding shortcuts itself
    // first, and the manager is then built on such a desktop.
    SimulatedDesktopShortcuts& onTheDesktop = desktop.hotKeys().bindShortcutsOnTheDesktop();
    QTemporaryDir folder;
    Settings settings{folder.filePath("Quillet.conf")};
    HotKeyManager hotKeys;
    QObject observing;
    // Declared last and so destroyed first, while the manager, the settings and the desktop still
    // exist.
    std::unique_ptr<PreferencesWindowController> controller;
};

TEST_P(PreferencesWindowOnTheDesktopTest, ShowsWhatTheDesktopAssignedAndTheWayToChangeIt) {
    // Refused before anything is bound, so the answer to bind() holds a combination for the
    // preview shortcut and none for the instant one.
    onTheDesktop.refuse(HotKeyManager::instantShortcutID);
    controller->show();
    // One line for each of the two shortcuts. Waiting is a state apart from "None assigned", which
    // appears only after the desktop has answered.
    EXPECT_EQ(shownTexts().count("Waiting for the desktop\u2026"), 2) << "nothing bound yet";

    bind();
    QStringList texts = shownTexts();
    EXPECT_TRUE(texts.contains("Ctrl+Alt+P")) << qPrintable(texts.join(" | "));
    EXPECT_TRUE(texts.contains("None assigned")) << qPrintable(texts.join(" | "));
    // A change made on the desktop reaches the window through the main queue, with no new call to
    // bind() and without showing the window again.
    onTheDesktop.change(HotKeyManager::previewShortcutID, "Meta+F5");
    desktop.mainQueue().runUntilIdle();
    EXPECT_TRUE(shownTexts().contains("Meta+F5")) << "the user's change on the desktop";

    EXPECT_FALSE(controller->selectionRecorder().isVisible());
    EXPECT_FALSE(controller->instantRecorder().isVisible());
    EXPECT_FALSE(controller->undoRecorder().isVisible());
    EXPECT_FALSE(shownTexts().contains("quillet --polish"));
    QPushButton* open = button("Open Shortcut Settings");
    EXPECT_EQ(open != nullptr, GetParam());
    // The button and the written directions replace each other: a desktop that can open its
    // settings gets the button and no directions, and one that cannot gets the directions once.
    EXPECT_EQ(shownTexts().filter("System Settings \u2192 Shortcuts, under Quillet").size(),
              GetParam() ? 0 : 1)
        << "where to change them when the desktop cannot open that place itself";
    // Null for the parameter value false, where there is nothing to click.
    if (open) {
        open->click();
        EXPECT_EQ(onTheDesktop.settingsOpened(), 1);
    }
}

TEST_P(PreferencesWindowOnTheDesktopTest, RestoreDefaultsProposesTheDefaultsToTheDesktopAgain) {
    // The setter sends a notification, so the observer has already bound Ctrl+Alt+O with the
    // desktop by the time the window is shown.
    settings.setSelectionShortcut({31, KeyboardShortcut::cmdKey | KeyboardShortcut::optionKey});
    controller->show();
    ASSERT_TRUE(shownTexts().contains("Ctrl+Alt+O"));
    // The change above has already caused a bind, so the checks below must count from here.
    const std::size_t before = onTheDesktop.binds().size();

    button("Restore Defaults")->click();
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(settings.selectionShortcut(), Settings::defaultSelectionShortcut);
    ASSERT_GT(onTheDesktop.binds().size(), before);
    // The last bind is the one that decides what the desktop ends up with, so it has to carry the
    // default combination and the request to propose it again.
    const SimulatedDesktopShortcuts::Bind& last = onTheDesktop.binds().back();
    EXPECT_TRUE(last.proposeAgain);
    EXPECT_EQ(last.shortcuts.front().keyCode, Settings::defaultSelectionShortcut.keyCode);
    // Each notification of a change calls bind(), so restoring several shortcuts can bind several
    // times. Just one of those binds may ask the desktop to propose again, so that the user is not
    // asked repeatedly.
    EXPECT_EQ(std::count_if(onTheDesktop.binds().begin() + before, onTheDesktop.binds().end(),
                            [](const auto& bind) { return bind.proposeAgain; }),
              1)
        << "asked once";
    EXPECT_TRUE(shownTexts().contains("Ctrl+Alt+P")) << qPrintable(shownTexts().join(" | "));
}

// Runs each test twice, with false and with true, for a desktop that cannot and one that can open
// its own shortcut settings.
INSTANTIATE_TEST_SUITE_P(Settings, PreferencesWindowOnTheDesktopTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ItCanOpen" : "ItCannotOpen";
                         });

} // namespace
