/*
 * Tells whether a key code is among typedKeys, by scanning that short table.
 */
#include "Platform/Wayland/WaylandKeyboard.h"

#include <algorithm>

bool WaylandKeyboard::types(quint16 keyCode) {
    return std::any_of(typedKeys.begin(), typedKeys.end(),
                       [keyCode](const TypedKey& key) { return key.keyCode == keyCode; });
}
