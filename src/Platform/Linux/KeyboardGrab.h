#pragma once
// Whether another client holds the keyboard: a password prompt or a locked screen grabs it, and
// then neither synthesized keys nor hot keys reach anyone else. X11's stand-in for secure input.

namespace KeyboardGrab {

bool heldByAnotherClient();

} // namespace KeyboardGrab
