#pragma once
// The desktop services of a Wayland session: accessibility as on X11 (AT-SPI), which also tells
// the application in front; the clipboard through data control or XWayland; keys through the
// interfaces the compositor offers for them; the shortcuts through the desktop's portal where it
// has one (a compositor lets no ordinary client grab keys).

#include "Platform/Platform.h"

namespace WaylandDesktop {
PlatformServices services();
}
