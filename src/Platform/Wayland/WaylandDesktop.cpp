#include "Platform/Wayland/WaylandDesktop.h"

#include "Platform/Linux/AtspiWorkspace.h"
#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Wayland/DataControlPasteboard.h"
#include "Platform/Wayland/VirtualKeyboard.h"
#include "Platform/Wayland/WaylandHotKeys.h"
#include "Platform/Wayland/WaylandInput.h"

namespace WaylandDesktop {

PlatformServices services() {
    PlatformServices services = LinuxDesktop::servicesOfEverySession();
    // Through data control where the compositor offers it; else only Qt's own clipboard, which a
    // compositor lets a client use only while one of its windows has the focus.
    if (auto dataControl = DataControlPasteboard::connect())
        services.pasteboard = std::move(dataControl);
    else
        services.pasteboard = std::make_unique<QtPasteboard>();
    // A wlroots compositor takes a keyboard of Quillet's own.
    services.input = std::make_unique<WaylandInput>(VirtualKeyboard::connect());
    services.workspace = std::make_unique<AtspiWorkspace>();
    services.hotKeys = std::make_unique<WaylandHotKeys>();
    return services;
}

} // namespace WaylandDesktop
