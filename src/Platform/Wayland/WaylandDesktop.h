#pragma once
// The desktop services of a Wayland session: accessibility as on X11 (AT-SPI), which also tells
// the application in front; the clipboard through the toolkit's Wayland connection; no hot keys
// and no synthesized keys, which a compositor keeps from ordinary clients.

#include "Platform/Platform.h"

namespace WaylandDesktop {
PlatformServices services();
}
