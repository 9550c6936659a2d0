#pragma once
// The real desktop services of a Linux session.

#include "Platform/Platform.h"

namespace LinuxDesktop {
PlatformServices services();
// What an X11 and a Wayland session provide alike: the main queue, AT-SPI, the language model,
// the screens, alerts and scripts; the rest is left to the session's own backend.
PlatformServices servicesOfEverySession();
} // namespace LinuxDesktop
