#pragma once
// The desktop's accessibility switch: the org.a11y.Status IsEnabled property of the accessibility
// bus launcher on the session bus. Applications read it when they start to decide whether to join.

#include <QDBusConnection>

#include <optional>

namespace AccessibilityBus {
// Whether accessibility is on, as the launcher last announced it; none when it cannot be reached.
std::optional<bool> isEnabled();
// Turns it on; true when the bus took the change.
bool enable();
// The accessibility bus itself, connected on first use; not connected when it cannot be reached.
QDBusConnection connection();
} // namespace AccessibilityBus
