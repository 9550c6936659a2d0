/*
 * Grabs no keys: registering returns null, and shortcuts go instead through the portal object that
 * desktopShortcuts hands out, itself null where the desktop has none.
 */
#include "Platform/Wayland/WaylandHotKeys.h"

#include "Core/Log.h"
#include "Platform/Wayland/PortalShortcuts.h"

WaylandHotKeys::WaylandHotKeys(std::unique_ptr<PortalShortcuts> portal)
    : portal(std::move(portal)) {}

// Defined here, where PortalShortcuts is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
WaylandHotKeys::~WaylandHotKeys() = default;

HotKeyHandlerRef WaylandHotKeys::installHandler(HotKeyEventKind, Handler) {
    return nullptr;
}

HotKeyRef WaylandHotKeys::registerHotKey(quint32, quint32, HotKeyID) {
    if (!reported && !portal) {
        reported = true;
        Log::startup().info(QStringLiteral(
            "Wayland session: applications cannot grab hot keys here; bind 'quillet --polish' and "
            "'quillet --polish-now' to keys in the desktop's keyboard settings"));
    }
    return nullptr;
}

void WaylandHotKeys::unregisterHotKey(const HotKeyRef&) {}

void WaylandHotKeys::removeHandler(const HotKeyHandlerRef&) {}

std::vector<quint32> WaylandHotKeys::layoutSwitchModifiers() {
    return {};
}

DesktopShortcuts* WaylandHotKeys::desktopShortcuts() {
    if (!reported && portal) {
        reported = true;
        Log::startup().info(QStringLiteral(
            "Wayland session: the desktop's global shortcuts portal binds Quillet's shortcuts"));
    }
    // Still owned here: the pointer is good only as long as this object lives.
    return portal.get();
}
