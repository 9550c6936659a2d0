#pragma once
// The system names settings panes by macOS System Settings URLs; the one a Linux desktop has an
// equivalent of is the accessibility pane, opened with the desktop's own settings program.

#include <QUrl>

namespace DesktopSettings {

// Whether `url` names a System Settings pane, whatever this desktop can do with it.
bool isSettingsURL(const QUrl& url);
// Opens the desktop's counterpart of the pane `url` names; false when it has none.
bool open(const QUrl& url);
// Opens `url`: a settings pane as open() does, anything else with the desktop's handler for it.
bool openAny(const QUrl& url);

} // namespace DesktopSettings
