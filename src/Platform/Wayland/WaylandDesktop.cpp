#include "Platform/Wayland/WaylandDesktop.h"

#include "Platform/Linux/AtspiWorkspace.h"
#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Wayland/WaylandHotKeys.h"
#include "Platform/Wayland/WaylandInput.h"

namespace WaylandDesktop {

PlatformServices services() {
    PlatformServices services = LinuxDesktop::servicesOfEverySession();
    services.pasteboard = std::make_unique<QtPasteboard>();
    services.input = std::make_unique<WaylandInput>();
    services.workspace = std::make_unique<AtspiWorkspace>();
    services.hotKeys = std::make_unique<WaylandHotKeys>();
    return services;
}

} // namespace WaylandDesktop
