#pragma once
// What the end-to-end cases share: the running application with the user's clipboard set
// beforehand, and the user's hands (keys, clicks) and eyes (the panel, an alert, a text shown).

#include "Platform/Linux/RealDesktop.h"
#include "e2e/DesktopWindows.h"
#include "e2e/QuilletProcess.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <optional>

namespace EndToEndHelpers {

// The rewrite the stand-in sends.
extern const QString reply;
// What the user had on the clipboard: text, HTML and a type of one application's own.
extern const ClipboardFormats usersClipboard;

// True once the clipboard serves exactly `expected`.
bool clipboardIs(const ClipboardFormats& expected);
bool xdotool(const QStringList& arguments);
// Presses and lets go each of the space-separated `keys` ("ctrl+alt+p", "Down Return").
bool pressKeys(const QString& keys);
// Presses a hot key of `quillet` ("ctrl+alt+p"), true once it has logged the trigger.
bool pressHotKey(const QuilletProcess& quillet, const QString& keys);
bool clickAt(const QPoint& point, int button = 1);
// True once `editor` is ready and the window manager names it the active window. The editor
// reports its field focused as soon as it has the keyboard, a moment before the window manager
// says so; Quillet takes the application in front from the window manager.
bool waitUntilInFront(TestEditor& editor);
// Calls the D-Bus entry of `quillet` with `text`, once that process owns the entry's name.
bool callPolishText(const QuilletProcess& quillet, const QString& text);
// The preview panel of `quillet`, once it shows.
std::optional<DesktopWindows::Window> waitForPanel(const QuilletProcess& quillet);
bool waitUntilPanelCloses(const QuilletProcess& quillet);
// True once an alert of `quillet` shows `text`.
bool waitForAlert(const QuilletProcess& quillet, const QString& text);

} // namespace EndToEndHelpers

// Starts an editor with an environment variable set, as an application started that way.
class EditorWith {
public:
    EditorWith(TestEditor::Kind kind, const char* variable);
    TestEditor& operator*() { return *editor; }
    TestEditor* operator->() { return &*editor; }

private:
    std::optional<TestEditor> editor;
};

class EndToEnd : public testing::Test {
protected:
    explicit EndToEnd(const QuilletProcess::Reply& reply = {}) : quillet(reply) {}
    void SetUp() override;
    void TearDown() override;

    QuilletProcess quillet;
    ClipboardPeer owner{EndToEndHelpers::usersClipboard};
};

// The cases that start with a hot key.
class EndToEndHotKeys : public EndToEnd {
protected:
    using EndToEnd::EndToEnd;
    void SetUp() override;
};
