#pragma once
// The "Quillet Shortcuts" window, where the three global shortcuts are changed: a recorder for
// each, saved through Settings as soon as it is recorded, and Restore Defaults. On a desktop that
// lets no application have hot keys, it shows instead the two commands to bind and where the
// desktop binds them; on one that binds the shortcuts itself (a Wayland desktop's portal), what it
// assigned and the way to its own settings. One window for the whole run; closing it only hides
// it.

#include <QObject>

#include <memory>

class QLabel;
class QWidget;
class Settings;
class ShortcutRecorderButton;

class PreferencesWindowController : public QObject {
    Q_OBJECT

public:
    // The application's one controller, on the user's settings, created on first use.
    static PreferencesWindowController& shared();

    explicit PreferencesWindowController(Settings& settings);
    ~PreferencesWindowController() override;

    // Shows the window with the stored shortcuts, centred and in front.
    void show();
    // Stores every default shortcut (one change notification each) and shows them; where the
    // desktop binds the shortcuts, proposes the defaults to it again.
    void restoreDefaults();

    QWidget& window() const { return *shortcutsWindow; }
    ShortcutRecorderButton& selectionRecorder() const { return *selection; }
    ShortcutRecorderButton& instantRecorder() const { return *instant; }
    ShortcutRecorderButton& undoRecorder() const { return *undo; }

private:
    void buildUI();
    void buildCommandsUI();
    void buildDesktopBoundUI();
    // The triggers the desktop assigned, in the desktop-bound window.
    void showAssignedTriggers();
    void showStoredShortcuts();
    // Shows the note under each shortcut that also switches the keyboard layout, and makes room.
    void showLayoutNotes();

    Settings& settings;
    std::unique_ptr<QWidget> shortcutsWindow;
    ShortcutRecorderButton* selection; // all owned by the window
    ShortcutRecorderButton* instant;
    ShortcutRecorderButton* undo;
    QLabel* selectionNote; // likewise
    QLabel* instantNote;
    QLabel* undoNote;
    QLabel* assignedPreview = nullptr; // the desktop-bound window's, owned by the window
    QLabel* assignedInstant = nullptr;
};
