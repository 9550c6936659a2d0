#pragma once
// The Command keystrokes the text machinery types into other applications (Command-C to copy,
// Command-V to paste), and the wait for the user's own modifiers to come up first: a still-held
// Option from the hot key would turn Command-C into Command-Option-C.

#include <QtGlobal>

namespace CommandKeystroke {

// Serves the main loop in short slices until none of Shift, Control, Option and Command is held,
// or half a second has passed. Caps Lock does not count.
void waitForModifierRelease();
// Whether the desktop takes synthesized keys at all; a Wayland compositor takes none from an
// ordinary client.
bool canPost();
// Posts key-down and key-up of `keyCode` carrying exactly the Command flag; posts nothing when the
// desktop cannot make both events.
void post(quint16 keyCode);

} // namespace CommandKeystroke
