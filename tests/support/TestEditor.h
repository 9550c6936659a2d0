#pragma once
// One of the small editors of tests/desktop (GTK 3 entry, GTK 4 text view, Qt line or text edit),
// run as a child process on the private desktop. The test sets its text and selection and sees what
// the editor itself reports (its text after each change, the menu items chosen), so a result read
// through the desktop services can be checked against the application's own view.

#include "Platform/Accessibility.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>

class TestEditor {
public:
    enum class Kind { gtk3Entry, gtk4TextView, qtLineEdit, qtTextEdit };
    // A read-only field still takes focus and a selection, but refuses writes (not every kind has
    // one: gtk3Entry, qtLineEdit and qtTextEdit do).
    enum class Field { editable, readOnly };

    // How long a wait for the editor gives up after: generous, since starting a toolkit on a
    // loaded machine can take seconds.
    static constexpr std::chrono::milliseconds patience{15000};

    static constexpr std::array<Kind, 4> everyKind{Kind::gtk3Entry, Kind::gtk4TextView,
                                                   Kind::qtLineEdit, Kind::qtTextEdit};
    // A name for test output: "Gtk3Entry", "Gtk4TextView", "QtLineEdit", "QtTextEdit".
    static const char* name(Kind kind);
    // Names the cases of a test parameterised by the editor.
    static std::string caseName(const testing::TestParamInfo<Kind>& info) {
        return name(info.param);
    }

    // Starts the editor; check `waitUntilReady()` before using it.
    explicit TestEditor(Kind kind, Field field = Field::editable);
    // A GTK 3 entry kept off the accessibility desktop, so only a keystroke reaches it, whose
    // paste reads the clipboard `pasteAfter` seconds after the key.
    static std::unique_ptr<TestEditor> pastingLate(double pasteAfter);
    // The same, copying its selection `copyAfter` seconds after Ctrl+C.
    static std::unique_ptr<TestEditor> copyingLate(double copyAfter);
    // Closes its stdin, which quits it, and waits for it.
    ~TestEditor();
    TestEditor(const TestEditor&) = delete;
    TestEditor& operator=(const TestEditor&) = delete;

    // True once the editor's text field has keyboard focus.
    bool waitUntilReady();
    qint64 processId() const;

    // Holds `before + selected + after` with `selected` selected, and waits until the editor says
    // it holds it.
    bool hold(const QString& before, const QString& selected, const QString& after);
    // The focused element, once `accessibility` shows it holding the text the editor last reported
    // (an application joins the accessibility bus a moment after its window shows); null when it
    // does not.
    ElementHandle focusedField(Accessibility& accessibility) const;
    // True once the text the editor last reported is `expected`.
    bool waitForText(const QString& expected);
    // The text it last reported.
    QString text() const;
    // True once the menu item `name` ("paste", "paste-plain") was chosen.
    bool waitForActivation(const QString& name);
    // The menu items chosen so far, in order.
    QStringList activations() const;

private:
    TestEditor() = default;
    // A GTK 3 entry off the accessibility desktop, started with `option`.
    static std::unique_ptr<TestEditor> offTheDesktop(const QString& option);
    void connect();
    void readMessages();

    QProcess process;
    QByteArray pending;
    bool ready = false;
    QStringList texts;
    QStringList chosen;
};
