#pragma once
// Checks what the simulated keyboard saw of one synthesized Command keystroke.

#include "Platform/Simulated/SimulatedSyntheticInput.h"

#include <vector>

// Exactly a key-down and a key-up of `keyCode`, each carrying only the Command flag, posted at
// virtual time `at`.
void expectCommandKeystroke(const std::vector<SimulatedSyntheticInput::PostedKey>& posted,
                            quint16 keyCode, double at);
