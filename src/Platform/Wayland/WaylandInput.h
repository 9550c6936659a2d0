#pragma once
// Synthesized keys in a Wayland session: a compositor delivers no client's made-up keystrokes to
// another client's window, except through an interface of its own (a WaylandKeyboard: the remote
// desktop portal, or a wlroots virtual keyboard). Without one no event source is made, and a paste
// that would need Ctrl+V leaves the rewrite on the clipboard for the user. As on X11, no Ctrl+C or
// Ctrl+V reaches a terminal; a copy there finds nothing.

#include "Platform/Linux/TerminalGuard.h"
#include "Platform/SyntheticInput.h"
#include "Platform/Wayland/WaylandKeyboard.h"

#include <memory>

class WaylandInput final : public SyntheticInput {
public:
    // `keyboard` presses the keys; none when the session offers no way to.
    explicit WaylandInput(std::unique_ptr<WaylandKeyboard> keyboard);

    // None known: a client sees the modifiers only while it has the keyboard focus.
    quint64 modifierFlags() override;
    std::shared_ptr<KeyEventSource> createEventSource() override;
    std::optional<KeyEvent> createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                           quint16 keyCode, bool keyDown) override;
    void post(const KeyEvent& event) override;
    // False: no application holds the keyboard against the others here.
    bool isSecureInputEnabled() override;
    KeystrokePermission keystrokePermission() override;
    void requestKeystrokePermission(const QString& restoreToken,
                                    PermissionAnswer answered) override;

private:
    std::unique_ptr<WaylandKeyboard> keyboard;
    TerminalGuard terminalGuard;
};
