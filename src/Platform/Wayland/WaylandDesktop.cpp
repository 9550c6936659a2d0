#include "Platform/Wayland/WaylandDesktop.h"

#include "Core/Log.h"
#include "Platform/Linux/AtspiWorkspace.h"
#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Wayland/DataControlPasteboard.h"
#include "Platform/Wayland/PortalShortcuts.h"
#include "Platform/Wayland/RemoteDesktopKeyboard.h"
#include "Platform/Wayland/VirtualKeyboard.h"
#include "Platform/Wayland/WaylandHotKeys.h"
#include "Platform/Wayland/WaylandInput.h"
#include "Platform/Wayland/WaylandScreens.h"

namespace WaylandDesktop {

PlatformServices services() {
    PlatformServices services = LinuxDesktop::servicesOfEverySession();
    // Through data control where the compositor offers it. Else through XWayland's X11 clipboard,
    // which mutter bridges to the Wayland one whichever window has the focus; a Wayland client of
    // its own could use the clipboard only while one of Quillet's windows has the focus, and could
    // not give it back afterwards.
    if (auto dataControl = DataControlPasteboard::connect()) {
        services.pasteboard = std::move(dataControl);
    } else {
        services.pasteboard = std::make_unique<QtPasteboard>(qgetenv("DISPLAY"));
        Log::startup().info(
            services.pasteboard->reachable()
                ? QStringLiteral("Wayland session: the clipboard goes through XWayland")
                : QStringLiteral("Wayland session: no clipboard for applications in the "
                                 "background; a paste is not tried"));
    }
    // First of what asks the portals: it tells them who Quillet is, which they take from the
    // first call they see.
    services.hotKeys =
        std::make_unique<WaylandHotKeys>(PortalShortcuts::connect(QDBusConnection::sessionBus()));
    // A wlroots compositor takes a keyboard of Quillet's own; KDE and GNOME take keys through the
    // remote desktop portal.
    std::unique_ptr<WaylandKeyboard> keyboard = VirtualKeyboard::connect();
    if (keyboard)
        Log::startup().info(QStringLiteral("Keys go through a virtual keyboard of Quillet's own"));
    else
        keyboard = std::make_unique<RemoteDesktopKeyboard>(QDBusConnection::sessionBus());
    services.input = std::make_unique<WaylandInput>(std::move(keyboard));
    services.workspace = std::make_unique<AtspiWorkspace>();
    services.screens = std::make_unique<WaylandScreens>();
    return services;
}

} // namespace WaylandDesktop
