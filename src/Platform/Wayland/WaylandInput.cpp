/*
 * Passes key events to the WaylandKeyboard it owns: createEventSource yields a source only while
 * that keyboard is available, createKeyEvent needs the source, and post turns the event into a
 * press.
 */
#include "Platform/Wayland/WaylandInput.h"

namespace {
// Holds nothing: a non-null source only tells createKeyEvent that a keyboard was available.
class WaylandSource final : public KeyEventSource {};
} // namespace

WaylandInput::WaylandInput(std::unique_ptr<WaylandKeyboard> keyboard)
    : keyboard(std::move(keyboard)) {}

quint64 WaylandInput::modifierFlags() {
    return 0;
}

std::shared_ptr<KeyEventSource> WaylandInput::createEventSource() {
    return keyboard && keyboard->available() ? std::make_shared<WaylandSource>() : nullptr;
}

std::optional<KeyEvent> WaylandInput::createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                                     quint16 keyCode, bool keyDown) {
    if (!source || !WaylandKeyboard::types(keyCode))
        return std::nullopt;
    // Flags start at 0; those the event holds when posted are what reaches the keyboard as
    // modifiers.
    return KeyEvent{source, keyCode, keyDown, 0};
}

void WaylandInput::post(const KeyEvent& event) {
    // An event the guard holds back is dropped without a word to the caller.
    if (keyboard && !terminalGuard.keepsFromTerminal(event))
        keyboard->press(event.keyCode, event.keyDown, event.flags);
}

bool WaylandInput::isSecureInputEnabled() {
    return false;
}

KeystrokePermission WaylandInput::keystrokePermission() {
    return keyboard ? keyboard->permission() : KeystrokePermission::granted;
}

void WaylandInput::requestKeystrokePermission(const QString& restoreToken,
                                              PermissionAnswer answered) {
    if (keyboard)
        keyboard->requestPermission(restoreToken, std::move(answered));
    else
        answered(false, {});
}
