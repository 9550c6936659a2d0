#pragma once
// What an application shows on the private desktop's X server, read the way a user sees it: its
// windows the window manager manages (with their type and title), its tray icon, and the texts
// and roles it exposes through AT-SPI.

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace DesktopWindows {

struct Window {
    unsigned long id;
    // The EWMH window type without its prefix: "UTILITY", "DIALOG", "NORMAL".
    QString type;
    QString title;
    QRect frame;
};

// The windows of process `pid` that the window manager lists, in stacking order of mapping.
std::vector<Window> managedWindowsOf(qint64 pid);
// The first such window of `type`, if one is shown.
std::optional<Window> windowOfType(qint64 pid, const QString& type);
// The tray icon of process `pid`: its window docked in the system tray.
std::optional<QRect> trayIconOf(qint64 pid);
// A pop-up (a menu) that process `pid` shows, outside the window manager's care.
std::optional<QRect> popupOf(qint64 pid);

// One object that process `pid` shows through AT-SPI.
struct Accessible {
    QString role;
    QString name;
    QString text;
    QRect extents;
};
std::vector<Accessible> accessiblesOf(qint64 pid);
// The first showing object of `pid` whose name or text is `text`, once there is one.
std::optional<Accessible> waitForAccessible(qint64 pid, const QString& text);

} // namespace DesktopWindows
