#pragma once
// The keyboard vocabulary the system and the desktop backends share: macOS virtual key codes of
// the keys the text machinery types, and NSEvent-style modifier flags. A backend translates both
// to its own keyboard.

#include <QtGlobal>

// Virtual key codes of the keys named by their place on a US keyboard.
namespace VirtualKey {
inline constexpr quint16 x = 7;
inline constexpr quint16 c = 8;
inline constexpr quint16 v = 9;
} // namespace VirtualKey

namespace ModifierFlag {
inline constexpr quint64 capsLock = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
} // namespace ModifierFlag
