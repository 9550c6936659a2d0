/*
 * Learns what the compositor offers by opening a short-lived connection of its own, listening to
 * the registry for one round trip and closing it again. probe() keeps a Globals on its stack,
 * which the registry's listener fills in through a pointer while the round trip runs; describe()
 * turns the result into text. isWaylandSession() reads the environment alone and connects to
 * nothing.
 */
#include "Platform/Wayland/WaylandSession.h"

#include <QStringList>
#include <QtGlobal>

#include <wayland-client.h>

#include <cstring>
#include <memory>

namespace WaylandSession {
namespace {

// `data` is the Globals given to wl_registry_add_listener(). Either of the two data control
// protocols sets the same flag.
void announced(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_seat") == 0)
        globals->seat = true;
    else if (std::strcmp(interface, "zwlr_data_control_manager_v1") == 0 ||
             std::strcmp(interface, "ext_data_control_manager_v1") == 0)
        globals->dataControl = true;
    else if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        globals->layerShell = true;
}

// Empty but needed: libwayland calls through the listener's entry when a global goes away, so it
// must not be null.
void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {&announced, &removed};

} // namespace

bool isWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

std::optional<Globals> probe() {
    // The deleter disconnects on every return below, and is not run for the null pointer of a
    // failed connection.
    const std::unique_ptr<wl_display, void (*)(wl_display*)> display(wl_display_connect(nullptr),
                                                                     &wl_display_disconnect);
    if (!display)
        return std::nullopt;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &globals);
    // One round trip delivers every global announced so far.
    const int answered = wl_display_roundtrip(display.get());
    // The registry belongs to the connection, so it goes before the display's deleter runs at
    // return.
    wl_registry_destroy(registry);
    if (answered < 0)
        return std::nullopt;
    return globals;
}

QString describe(const Globals& globals) {
    const auto yesNo = [](bool offered) {
        return offered ? QStringLiteral("yes") : QStringLiteral("no");
    };
    return QStringLiteral("seat %1, clipboard for background clients %2, layer shell %3")
        .arg(yesNo(globals.seat), yesNo(globals.dataControl), yesNo(globals.layerShell));
}

} // namespace WaylandSession
