#pragma once
// What an application shows on the private desktop's X server, read the way a user sees it: its
// windows the window manager manages (with their type and title), its tray icon, and the texts,
// roles and menus it exposes through AT-SPI.

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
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
// The window of process `pid` that is active (has the keyboard), if one is.
std::optional<Window> activeWindowOf(qint64 pid);
// The tray icon of process `pid`: its window docked in the system tray.
std::optional<QRect> trayIconOf(qint64 pid);

// One object that process `pid` shows through AT-SPI.
struct Accessible {
    QString role;
    QString name;
    QString text;
    QRect extents;
    // The AT-SPI state names: "checked", "enabled", "showing", ...
    QStringList states;
};
std::vector<Accessible> accessiblesOf(qint64 pid);
// The first showing object of `pid` whose name or text is `text`, once there is one.
std::optional<Accessible> waitForAccessible(qint64 pid, const QString& text);

// Hears of the pop-up menus process `pid` opens, as a screen reader does: from the event of a
// menu's showing, since Qt lists no pop-up among an application's children.
class MenuListener {
public:
    explicit MenuListener(qint64 pid);
    ~MenuListener();
    // The items of the menu that `open` opens, in order (separators too), once it shows; nothing
    // when `open` fails or no menu opens.
    std::optional<std::vector<Accessible>> menuOpenedBy(const std::function<bool()>& open);

private:
    // True once the application reports its menus to this listener.
    bool waitUntilListening();

    QProcess reader;
    bool listening = false;
};

} // namespace DesktopWindows
