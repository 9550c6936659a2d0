#pragma once
// The "Quillet Tones" window, where the user keeps tones of their own: a list of their names and,
// for the one selected, its name and instruction, with Add, Delete, Move Up and Move Down. Every
// change is stored at once while all the tones are sound; otherwise the window says what is wrong
// and stores nothing until it is put right. One window for the whole run; closing it only hides
// it.

#include "Engine/Tone.h"

#include <QObject>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class Settings;

class TonesWindowController : public QObject {
    Q_OBJECT

public:
    // The application's one controller, on the user's settings, created on first use.
    static TonesWindowController& shared();

    explicit TonesWindowController(Settings& settings);
    ~TonesWindowController() override;

    // Shows the window with the stored tones, centred and in front.
    void show();

    void add();
    void deleteSelected();
    // Moves the selected tone one place up (-1) or down (+1).
    void moveSelected(int step);

    QWidget& window() const { return *tonesWindow; }
    QListWidget& list() const { return *names; }
    QLineEdit& nameField() const { return *name; }
    QPlainTextEdit& instructionField() const { return *instruction; }
    QLabel& problemLabel() const { return *problem; }
    QPushButton& addButton() const { return *addTone; }

private:
    struct Entry {
        QString name;
        QString instruction;
    };

    void buildUI();
    // Shows the entries and the selected one's fields, then stores them if they are sound.
    void refresh();
    void select(int row);
    void editSelected();

    Settings& settings;
    std::vector<Entry> entries;
    int selected = -1;
    bool refreshing = false;
    std::unique_ptr<QWidget> tonesWindow;
    QListWidget* names; // all owned by the window
    QLineEdit* name;
    QPlainTextEdit* instruction;
    QLabel* problem;
    QPushButton* addTone;
    QPushButton* deleteTone;
    QPushButton* moveUp;
    QPushButton* moveDown;
};
