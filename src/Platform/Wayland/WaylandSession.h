#pragma once
// What a Wayland session offers, asked of the compositor before the windowing toolkit connects:
// whether the session is Wayland at all, and which of the globals Quillet's behaviour depends on
// the compositor announces.

#include <QString>

#include <optional>

namespace WaylandSession {

// Whether the session is a Wayland one: WAYLAND_DISPLAY names a display, or XDG_SESSION_TYPE says
// "wayland".
bool isWaylandSession();

struct Globals {
    bool seat = false;        // wl_seat: without it there is no keyboard, and no text input
    bool dataControl = false; // a background client may read and set the clipboard
    bool layerShell = false;  // panels that stay above ordinary windows
};

// The globals of the compositor at WAYLAND_DISPLAY; none when it cannot be reached.
std::optional<Globals> probe();

// One line for the log naming what the compositor offers.
QString describe(const Globals& globals);

} // namespace WaylandSession
