#pragma once
// The real desktop services of a Linux session.

#include "Platform/Platform.h"

namespace LinuxDesktop {
// The desktop of an X11 session, or of X11 clients in a Wayland session (XWayland), where the
// application in front comes from accessibility whenever a Wayland window has the focus.
enum class Session { x11, xwayland };
PlatformServices services(Session session = Session::x11);
// What an X11 and a Wayland session provide alike: the main queue, AT-SPI, the language model,
// the screens, alerts and scripts; the rest is left to the session's own backend.
PlatformServices servicesOfEverySession();
} // namespace LinuxDesktop
