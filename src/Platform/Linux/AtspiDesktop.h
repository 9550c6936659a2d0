#pragma once
// Finding one's way around the AT-SPI desktop: the applications on it, their windows and children,
// and the object with keyboard focus in the active window. This process's own tree is never
// entered: a Qt application that asks its own tree from its GUI thread blocks until the call times
// out.

#include "Platform/Linux/AtspiRef.h"

#include <QtGlobal>

#include <vector>

namespace AtspiDesktop {

// The most children read of one object; a tree from outside can be of any size.
inline constexpr int maximumChildren = 2000;

std::vector<AtspiRef> children(AtspiAccessible* object);
// The process that owns `object`; 0 when it cannot be told.
qint64 processIdOf(AtspiAccessible* object);
bool isOwnProcess(AtspiAccessible* object);

// The application of process `processId` on the desktop; null when it is not there or is this one.
AtspiRef application(qint64 processId);
// The active window of any application but this one; null when none is active.
AtspiRef activeWindow();
// The first object in `window` with keyboard focus, skipping menus; null when none is found within
// the walk's bounds.
AtspiRef focusedIn(AtspiAccessible* window);
// The menu bar of `application`, searched in its active window first; null when it has none.
AtspiRef menuBar(AtspiAccessible* application);
// Whether `object` is a menu, a menu item or a menu bar.
bool isMenu(AtspiAccessible* object);
// Whether `window` is a frame or root pane with `object` inside it.
bool isWindowAround(AtspiAccessible* window, AtspiAccessible* object);
// Whether `object` is a plain menu item.
bool isMenuItem(AtspiAccessible* object);
// Whether `object` is a terminal's screen (VTE, Konsole).
bool isTerminal(AtspiAccessible* object);

} // namespace AtspiDesktop
