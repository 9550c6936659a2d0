#pragma once
// The combinations of modifiers alone that switch the keyboard layout group, from the X keyboard
// options ("grp:alt_shift_toggle"). A shortcut holding one of them cannot be pressed: the group
// switches instead, or as well.

#include <QString>

#include <vector>

namespace LayoutSwitch {

// Hot-key modifier bits (KeyboardShortcut's), one entry per combination among the comma-separated
// `options`; those that switch with a key that is no modifier are left out.
std::vector<quint32> modifiersOf(const QString& options);

} // namespace LayoutSwitch
