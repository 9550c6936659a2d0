#pragma once
// The "Quillet Shortcuts" window, where the two global shortcuts are changed: a recorder for each,
// saved through Settings as soon as it is recorded, and Restore Defaults. One window for the whole
// run; closing it only hides it.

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
    // Stores both default shortcuts (one change notification each) and shows them.
    void restoreDefaults();

    QWidget& window() const { return *shortcutsWindow; }
    ShortcutRecorderButton& selectionRecorder() const { return *selection; }
    ShortcutRecorderButton& instantRecorder() const { return *instant; }

private:
    void buildUI();
    void showStoredShortcuts();
    // Shows the note under each shortcut that also switches the keyboard layout, and makes room.
    void showLayoutNotes();

    Settings& settings;
    std::unique_ptr<QWidget> shortcutsWindow;
    ShortcutRecorderButton* selection; // both owned by the window
    ShortcutRecorderButton* instant;
    QLabel* selectionNote; // likewise
    QLabel* instantNote;
};
