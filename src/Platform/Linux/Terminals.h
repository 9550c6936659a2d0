#pragma once
// Terminal emulators, known by their application identity. Ctrl+C in a terminal interrupts the
// program running in it (in xterm even Ctrl+Shift+C does), so nothing may ever type it there; each
// terminal is told apart by the key it pastes with instead.

#include <QString>

#include <optional>

namespace Terminals {

enum class PasteKey {
    // Ctrl+Shift+V pastes the clipboard.
    controlShiftV,
    // Only Shift+Insert pastes, and it pastes PRIMARY (xterm and its kin).
    shiftInsertFromPrimary,
};

// The paste key of the terminal with `identifier`; none when it is no terminal.
std::optional<PasteKey> pasteKey(const std::optional<QString>& identifier);

} // namespace Terminals
