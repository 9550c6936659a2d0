#include "WindowWatch.h"

#include "Platform/Linux/X11Connection.h"

#include <QCoreApplication>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

Display* watching = nullptr;
XErrorHandler othersHandler = nullptr;

// A window can go between its event and the question about it; those errors mean "no answer",
// while errors on the other connections of this process go where they went before.
int ignoreOwnErrors(Display* display, XErrorEvent* error) {
    if (display == watching || !othersHandler)
        return 0;
    return othersHandler(display, error);
}

} // namespace

WindowWatch::WindowWatch() : connection(XOpenDisplay(nullptr)) {
    if (!connection)
        throw std::runtime_error("cannot open the display");
    watching = connection;
    othersHandler = XSetErrorHandler(ignoreOwnErrors);
    root = DefaultRootWindow(connection);
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(connection, &damageEventBase, &damageErrorBase))
        throw std::runtime_error("the X server has no DAMAGE extension");
    // New top-level windows, and every window taken from the root by the window manager or the
    // tray, are reported through the root; answers to pings are sent to it.
    XSelectInput(connection, root, SubstructureNotifyMask | StructureNotifyMask);
    XFlush(connection);
    readable =
        std::make_unique<QSocketNotifier>(ConnectionNumber(connection), QSocketNotifier::Read);
    QObject::connect(readable.get(), &QSocketNotifier::activated, [this] { read(); });
}

WindowWatch::~WindowWatch() {
    readable.reset();
    XSetErrorHandler(othersHandler);
    watching = nullptr;
    XCloseDisplay(connection);
}

void WindowWatch::follow(long processId) {
    pid = processId;
    panel = 0;
    mapped.reset();
    drawn.reset();
    trayIcon = 0;
    embedded.reset();
    answered.reset();
}

void WindowWatch::pingTrayIcon() {
    if (!trayIcon)
        return;
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = trayIcon;
    ping.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = long(XInternAtom(connection, "_NET_WM_PING", False));
    ping.xclient.data.l[1] = CurrentTime;
    ping.xclient.data.l[2] = long(trayIcon);
    XSendEvent(connection, trayIcon, False, NoEventMask, &ping);
    XFlush(connection);
}

void WindowWatch::forgetPanel() {
    mapped.reset();
    drawn.reset();
}

bool WindowWatch::waitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds patience, Asking asking) {
    const BenchClock::time_point deadline = BenchClock::now() + patience;
    // Wakes the loop at the deadline, or each millisecond, when nothing else does.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(asking == Asking::everyMillisecond ? std::chrono::milliseconds(1) : patience);
    while (true) {
        read();
        if (condition())
            return true;
        if (BenchClock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void WindowWatch::read() {
    // Questions asked while handling an event can pull further events into Xlib's queue, where
    // the socket notifier no longer sees them, so the queue is emptied to the end. Those come in
    // the next round, with the later time they were seen at.
    while (XPending(connection) > 0) {
        const BenchClock::time_point arrived = BenchClock::now();
        for (int queued = XQLength(connection); queued > 0; --queued) {
            XEvent event;
            XNextEvent(connection, &event);
            handle(event, arrived);
        }
    }
}

void WindowWatch::handle(const XEvent& event, BenchClock::time_point arrived) {
    switch (event.type) {
    case CreateNotify:
        // Its process id may not be set yet; the events that matter are read when they come.
        watch(event.xcreatewindow.window, arrived);
        return;
    case ReparentNotify:
        // The copy reported through the root comes whether or not the window was watched in time.
        if (event.xreparent.event == root && event.xreparent.parent != root && !embedded &&
            isTrayIcon(event.xreparent.window)) {
            trayIcon = event.xreparent.window;
            embedded = arrived;
        }
        return;
    case ClientMessage:
        // A ping's answer goes to the root, for the window manager.
        if (trayIcon && event.xclient.window == root &&
            event.xclient.message_type == XInternAtom(connection, "WM_PROTOCOLS", False) &&
            Atom(event.xclient.data.l[0]) == XInternAtom(connection, "_NET_WM_PING", False) &&
            (unsigned long)event.xclient.data.l[2] == trayIcon && !answered)
            answered = arrived;
        return;
    case MapNotify:
        if (event.xmap.event == event.xmap.window)
            panelMappedAt(event.xmap.window, arrived);
        return;
    case UnmapNotify:
    case DestroyNotify:
        if (event.xany.window == panel) {
            XDamageDestroy(connection, panelDamage);
            panel = 0;
        }
        return;
    default:
        if (event.type == damageEventBase + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            XDamageSubtract(connection, damage.damage, None, None);
            if (damage.drawable == panel && mapped && !drawn)
                drawn = arrived;
        }
        return;
    }
}

void WindowWatch::watch(unsigned long window, BenchClock::time_point arrived) {
    XSelectInput(connection, window, StructureNotifyMask);
    // Mapped before the selection took effect: seen late rather than never.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable)
        panelMappedAt(window, arrived);
}

void WindowWatch::panelMappedAt(unsigned long window, BenchClock::time_point arrived) {
    if (window == panel || !isPanel(window))
        return;
    panel = window;
    mapped = arrived;
    drawn.reset();
    // Qt draws only once the window is exposed, which is after the window manager has mapped
    // its frame too, so the first damage still comes after this.
    panelDamage = XDamageCreate(connection, window, XDamageReportNonEmpty);
    XFlush(connection);
}

bool WindowWatch::isOurs(unsigned long window) const {
    const std::vector<unsigned long> pids = X11::longs(window, X11::atom("_NET_WM_PID"));
    return !pids.empty() && long(pids.front()) == pid;
}

bool WindowWatch::isPanel(unsigned long window) const {
    const std::vector<unsigned long> types = X11::longs(window, X11::atom("_NET_WM_WINDOW_TYPE"));
    return isOurs(window) && std::find(types.begin(), types.end(),
                                       X11::atom("_NET_WM_WINDOW_TYPE_UTILITY")) != types.end();
}

bool WindowWatch::isTrayIcon(unsigned long window) const {
    return isOurs(window) && !X11::longs(window, X11::atom("_XEMBED_INFO")).empty();
}
