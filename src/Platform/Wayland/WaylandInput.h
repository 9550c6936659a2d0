#pragma once
// Synthesized keys in a Wayland session: a compositor delivers no client's made-up keystrokes to
// another client's window, so none are made (no event source), and a paste that would need Ctrl+V
// leaves the rewrite on the clipboard for the user.

#include "Platform/SyntheticInput.h"

class WaylandInput final : public SyntheticInput {
public:
    // None known: a client sees the modifiers only while it has the keyboard focus.
    quint64 modifierFlags() override;
    std::shared_ptr<KeyEventSource> createEventSource() override;
    std::optional<KeyEvent> createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                           quint16 keyCode, bool keyDown) override;
    void post(const KeyEvent& event) override;
    // False: no application holds the keyboard against the others here.
    bool isSecureInputEnabled() override;
};
