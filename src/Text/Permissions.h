#pragma once
// Opens the desktop's settings where the user grants the accessibility permission or sets up the
// on-device model.

namespace Permissions {

void openAccessibilitySettings();
// Tries the model's own pane, then the speech pane, then the settings application itself.
void openAppleIntelligenceSettings();

} // namespace Permissions
