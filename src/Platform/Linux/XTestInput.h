#pragma once
// Synthesized keys over XTest, and the keyboard's state as the X server has it. Keys are found on
// the live layout (X11Keymap); the modifiers an event carries are pressed around it, and held ones
// it does not carry are let go first, so Ctrl+C never arrives as Ctrl+Alt+C.
//
// A terminal never gets Ctrl+C or Ctrl+V: copying there takes PRIMARY, which holds whatever is
// selected, and a paste is not typed at all (the replacement leaves the text to the user there).

#include "Platform/Linux/TerminalGuard.h"
#include "Platform/SyntheticInput.h"

#include <vector>

class QtPasteboard;

class XTestInput final : public SyntheticInput {
public:
    // `pasteboard` reads PRIMARY for terminals; it outlives this input.
    explicit XTestInput(QtPasteboard& pasteboard);

    quint64 modifierFlags() override;
    std::shared_ptr<KeyEventSource> createEventSource() override;
    std::optional<KeyEvent> createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                           quint16 keyCode, bool keyDown) override;
    void post(const KeyEvent& event) override;
    bool isSecureInputEnabled() override;

private:
    void type(quint16 keyCode, bool keyDown, quint64 flags);
    void holdOnly(quint64 flags);

    QtPasteboard& pasteboard;
    // Modifier keys pressed for the key that is down, let go with it.
    std::vector<quint8> pressedModifiers;
    TerminalGuard terminalGuard;
};
