#pragma once
// Keeps Quillet's Ctrl+C and Ctrl+V from a terminal in front (see Terminals.h). Decided once, when
// the key goes down, and its release follows that decision: asking the application again between
// the two would stall it, since its paste reads the clipboard from us while we would wait on its
// answer, and meanwhile the held key repeats (a second paste).

#include "Platform/SyntheticInput.h"

class TerminalGuard {
public:
    // Whether `event`, a key going down or its release, must not reach the application in front.
    bool keepsFromTerminal(const KeyEvent& event);

private:
    bool keeping = false; // the key that went down last was kept
};
