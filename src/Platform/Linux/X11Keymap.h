#pragma once
// The system's macOS virtual key codes and modifiers on the live X keyboard: a key is the one that
// types the same symbol on the current layout (the key that types `c` wherever the layout has put
// it), or the key at the same place on the keyboard when the layout has no such symbol (a Cyrillic
// layout has no `c`). The layout can change at any time, so every answer asks the server afresh.

#include <QtGlobal>

#include <optional>
#include <vector>

namespace X11Keymap {

// The X keycode of a macOS virtual key code; none for a key this backend does not know.
std::optional<quint8> keycode(quint16 virtualKey);

// The X modifier masks of the system's modifiers: Command is Ctrl, Option is Alt and Control is
// Super; numLock is the mask the NumLock key locks.
struct Masks {
    unsigned int shift = 0;
    unsigned int command = 0;
    unsigned int option = 0;
    unsigned int control = 0;
    unsigned int numLock = 0;
};
Masks masks();

// The keycodes of the keys that produce the system's modifiers: Ctrl, Shift, Alt and Super.
struct ModifierKeys {
    quint8 shift = 0;
    quint8 command = 0;
    quint8 option = 0;
    quint8 control = 0;
};
ModifierKeys modifierKeys();

// The keycodes mapped to the modifier of `mask`, left and right keys alike.
std::vector<quint8> keycodesOf(unsigned int mask);

} // namespace X11Keymap
