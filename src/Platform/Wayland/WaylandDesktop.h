#pragma once
// The desktop services of a Wayland session: accessibility as on X11 (AT-SPI), which also tells
// the application in front; the clipboard through data control or the toolkit's Wayland
// connection; keys through the interfaces the compositor offers for them; no hot keys, which a
// compositor keeps from ordinary clients.

#include "Platform/Platform.h"

namespace WaylandDesktop {
PlatformServices services();
}
