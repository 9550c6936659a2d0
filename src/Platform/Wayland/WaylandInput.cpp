#include "Platform/Wayland/WaylandInput.h"

quint64 WaylandInput::modifierFlags() {
    return 0;
}

std::shared_ptr<KeyEventSource> WaylandInput::createEventSource() {
    return nullptr;
}

std::optional<KeyEvent> WaylandInput::createKeyEvent(const std::shared_ptr<KeyEventSource>&,
                                                     quint16, bool) {
    return std::nullopt;
}

void WaylandInput::post(const KeyEvent&) {}

bool WaylandInput::isSecureInputEnabled() {
    return false;
}
