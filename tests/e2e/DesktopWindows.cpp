/*
 * Looks up what a process shows on the X server, by two separate routes. Window queries read X11
 * properties, going either through the window manager's client list or through the whole window
 * tree, and keep viewable windows whose `_NET_WM_PID` matches. Accessible objects come from a
 * helper program whose tab-separated output lines are parsed into `Accessible` values. One-off
 * queries run the helper once per snapshot, while `MenuListener` keeps one running and must read
 * its greeting before a menu is opened.
 */
#include "e2e/DesktopWindows.h"

#include "Platform/Linux/X11Connection.h"
#include "Platform/Platform.h"

#include <QProcess>
#include <QTest>

#include <X11/Xlib.h>

namespace DesktopWindows {

namespace {

// Bounds each single wait, not a whole call: `menuOpenedBy` may spend this long on the greeting
// and again on each line.
constexpr int patienceMilliseconds = 20000;

bool belongsTo(X11::WindowId window, qint64 pid) {
    // A window without `_NET_WM_PID` belongs to no process here.
    const std::vector<unsigned long> pids = X11::longs(window, X11::atom("_NET_WM_PID"));
    return !pids.empty() && qint64(pids.front()) == pid;
}

bool isViewable(X11::WindowId window) {
    XWindowAttributes attributes;
    // `IsViewable` also requires every ancestor to be mapped, so a mapped window inside a hidden
    // parent is rejected.
    return XGetWindowAttributes(X11::display(), window, &attributes) &&
           attributes.map_state == IsViewable;
}

QRect frameOf(X11::WindowId window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X11::display(), window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    ::Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to root coordinates.
    XTranslateCoordinates(X11::display(), window, X11::rootWindow(), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

QString typeOf(X11::WindowId window) {
    const std::vector<unsigned long> types = X11::longs(window, X11::atom("_NET_WM_WINDOW_TYPE"));
    if (types.empty())
        return QStringLiteral("NORMAL");
    // Only the first listed type counts: `_NET_WM_WINDOW_TYPE_DIALOG` becomes "DIALOG".
    char* name = XGetAtomName(X11::display(), types.front());
    QString type = QString::fromLatin1(name).remove(QStringLiteral("_NET_WM_WINDOW_TYPE_"));
    XFree(name);
    return type;
}

// Every window below `parent`, depth first.
void collect(X11::WindowId parent, std::vector<X11::WindowId>& windows) {
    ::Window root;
    ::Window ignored;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(X11::display(), parent, &root, &ignored, &children, &count))
        return;
    // XQueryTree lists siblings from bottom to top, so a search for the first match meets the
    // lowest one first.
    for (unsigned int index = 0; index < count; ++index) {
        windows.push_back(children[index]);
        collect(children[index], windows);
    }
    if (children)
        XFree(children);
}

// The frame of the first shown window of `pid` that `matches`.
std::optional<QRect> findWindowOf(qint64 pid, const std::function<bool(X11::WindowId)>& matches) {
    std::vector<X11::WindowId> windows;
    // Waits until the server has handled earlier requests; `False` keeps queued events for their
    // usual reader.
    XSync(X11::display(), False);
    collect(X11::rootWindow(), windows);
    for (X11::WindowId window : windows)
        if (belongsTo(window, pid) && isViewable(window) && matches(window))
            return frameOf(window);
    return std::nullopt;
}

QString readerPath() {
    return qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/accessible-texts");
}

// One line of the reader: ROLE, NAME, TEXT, extents and STATES, tab-separated.
std::optional<Accessible> accessibleOfLine(const QString& line) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    // Empty fields still count, so positions stay fixed; the empty piece after the output's last
    // newline has one field and is dropped.
    if (fields.size() != 5)
        return std::nullopt;
    const QStringList box = fields[3].split(QLatin1Char(','));
    // A line break inside a name or text arrives as a backslash and an "n", since a real one would
    // end the record.
    const auto unescape = [](QString field) {
        return field.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    };
    // Extents "10,20,300,40" become a rectangle at (10, 20), 300 wide and 40 high; without exactly
    // four numbers it stays null.
    return Accessible{fields[0], unescape(fields[1]), unescape(fields[2]),
                      box.size() == 4
                          ? QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt())
                          : QRect(),
                      fields[4].split(QLatin1Char(','), Qt::SkipEmptyParts)};
}

} // namespace

std::vector<Window> managedWindowsOf(qint64 pid) {
    std::vector<Window> windows;
    XSync(X11::display(), False);
    for (unsigned long client : X11::longs(X11::rootWindow(), X11::atom("_NET_CLIENT_LIST")))
        if (belongsTo(client, pid) && isViewable(client))
            windows.push_back({client, typeOf(client),
                               QString::fromUtf8(X11::bytes(client, X11::atom("_NET_WM_NAME"))),
                               frameOf(client)});
    return windows;
}

std::optional<Window> windowOfType(qint64 pid, const QString& type) {
    for (const Window& window : managedWindowsOf(pid))
        if (window.type == type)
            return window;
    return std::nullopt;
}

std::optional<Window> activeWindowOf(qint64 pid) {
    const std::vector<unsigned long> active =
        X11::longs(X11::rootWindow(), X11::atom("_NET_ACTIVE_WINDOW"));
    // Matching against the process's own windows yields nothing while another process is active.
    for (const Window& window : managedWindowsOf(pid))
        if (!active.empty() && window.id == active.front())
            return window;
    return std::nullopt;
}

std::optional<QRect> trayIconOf(qint64 pid) {
    // Searches the whole tree, because a docked icon sits inside the tray's window rather than in
    // the client list.
    return findWindowOf(pid, [](X11::WindowId window) {
        return !X11::longs(window, X11::atom("_XEMBED_INFO")).empty();
    });
}

std::vector<Accessible> accessiblesOf(qint64 pid) {
    QProcess reader;
    reader.start(readerPath(), {QString::number(pid)});
    // The application answers from its own event loop, so this one only waits.
    if (!reader.waitForFinished(patienceMilliseconds))
        reader.kill();
    std::vector<Accessible> accessibles;
    // After a timeout, the lines received so far are still parsed, so the list may be partial.
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n'))
        if (const std::optional<Accessible> accessible = accessibleOfLine(line))
            accessibles.push_back(*accessible);
    return accessibles;
}

std::optional<Accessible> waitForAccessible(qint64 pid, const QString& text) {
    std::optional<Accessible> found;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll runs the helper afresh, and the match must be exact.
            for (const Accessible& accessible : accessiblesOf(pid))
                if (accessible.name == text || accessible.text == text) {
                    found = accessible;
                    return true;
                }
            return false;
        },
        patienceMilliseconds);
    return found;
}

MenuListener::MenuListener(qint64 pid) {
    reader.start(readerPath(), {QStringLiteral("--menus"), QString::number(pid)});
}

MenuListener::~MenuListener() {
    // The reader ends with its standard input.
    reader.closeWriteChannel();
    if (!reader.waitForFinished(patienceMilliseconds))
        reader.kill();
}

bool MenuListener::waitUntilListening() {
    // The greeting is read only once; the flag keeps later calls from consuming a menu's line in
    // its place.
    listening = listening ||
                (QTest::qWaitFor([this] { return reader.canReadLine(); }, patienceMilliseconds) &&
                 reader.readLine() == "listening\n");
    return listening;
}

std::optional<std::vector<Accessible>>
MenuListener::menuOpenedBy(const std::function<bool()>& open) {
    // Listening must come before `open`, or the menu's showing could go unheard.
    if (!waitUntilListening() || !open())
        return std::nullopt;
    std::vector<Accessible> menu;
    while (QTest::qWaitFor([this] { return reader.canReadLine(); }, patienceMilliseconds)) {
        // Drops the trailing newline, so the line that ends a menu becomes empty.
        const QString line = QString::fromUtf8(reader.readLine()).chopped(1);
        // An empty line ends the menu.
        if (line.isEmpty())
            return menu;
        if (const std::optional<Accessible> item = accessibleOfLine(line))
            menu.push_back(*item);
    }
    // A wait that runs out before the empty line discards the items gathered so far.
    return std::nullopt;
}

} // namespace DesktopWindows
