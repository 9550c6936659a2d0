#pragma once
// Where each key sits on the keyboard: macOS virtual key codes paired with the keycodes X11 and
// Wayland report (the kernel's input codes plus 8), by physical position on a US keyboard. Used for
// keys that are known by place rather than by what their label reads.

#include <QtGlobal>

#include <optional>

namespace KeyPositions {

// The virtual key code of the key at `xkbKeycode`, or none for keys the system has no code for
// (modifier keys among them).
std::optional<quint16> virtualKeyCodeAt(quint32 xkbKeycode);
// The keycode of the key at the place of `virtualKeyCode`.
std::optional<quint32> xkbKeycodeOf(quint16 virtualKeyCode);

} // namespace KeyPositions
