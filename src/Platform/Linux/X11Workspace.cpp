#include "Platform/Linux/X11Workspace.h"

#include "Platform/Linux/DesktopSettings.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/Terminals.h"
#include "Platform/Linux/X11Application.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

X11::WindowId activeWindow() {
    const auto windows = X11::longs(X11::rootWindow(), X11::atom("_NET_ACTIVE_WINDOW"));
    return windows.empty() ? 0 : windows.front();
}

// The top-most window of process `pid` the window manager manages.
X11::WindowId windowOf(qint64 pid) {
    const auto stacking = X11::longs(X11::rootWindow(), X11::atom("_NET_CLIENT_LIST_STACKING"));
    const X11::AtomId pidProperty = X11::atom("_NET_WM_PID");
    for (auto window = stacking.rbegin(); window != stacking.rend(); ++window)
        if (const auto pids = X11::longs(*window, pidProperty);
            !pids.empty() && qint64(pids.front()) == pid)
            return *window;
    return 0;
}

// Whether the two windows were made by one X client: a client's resource ids share the bits above
// the server's resource-id mask.
bool sameClient(X11::WindowId a, X11::WindowId b) {
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const xcb_setup_t* setup = native ? xcb_get_setup(native->connection()) : nullptr;
    return setup && (a & ~X11::WindowId(setup->resource_id_mask)) ==
                        (b & ~X11::WindowId(setup->resource_id_mask));
}

// Whether `window`, or the leader of its client group, says it belongs to process `pid`.
bool ofProcess(X11::WindowId window, qint64 pid) {
    const auto says = [pid](X11::WindowId candidate) {
        const auto pids = X11::longs(candidate, X11::atom("_NET_WM_PID"));
        return !pids.empty() && qint64(pids.front()) == pid;
    };
    const auto leaders = X11::longs(window, X11::atom("WM_CLIENT_LEADER"));
    return says(window) || (!leaders.empty() && leaders.front() && says(leaders.front()));
}

} // namespace

X11Workspace::X11Workspace(QtPasteboard& pasteboard,
                           std::unique_ptr<Workspace> whenNoWindowIsActive)
    : pasteboard(pasteboard), fallback(std::move(whenNoWindowIsActive)) {
    Display* connection = X11::display();
    if (!connection)
        return;
    // Qt listens to the root window's properties already; adding to its mask keeps what it has.
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, X11::rootWindow(), &attributes);
    XSelectInput(connection, X11::rootWindow(), attributes.your_event_mask | PropertyChangeMask);
    XFlush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (const auto frontmost = frontmostApplication())
        lastActiveProcess = frontmost->processId();
}

X11Workspace::~X11Workspace() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

ApplicationHandle X11Workspace::frontmostApplication() {
    // One answer for each pass of the main loop: a capture asks several times in one go, each
    // question a round trip to the server, and the window manager's change is seen as an event.
    if (answeredInPass)
        return *answeredInPass;
    answeredInPass = askFrontmost();
    QMetaObject::invokeMethod(
        &context, [this] { answeredInPass.reset(); }, Qt::QueuedConnection);
    return *answeredInPass;
}

ApplicationHandle X11Workspace::askFrontmost() {
    if (const X11::WindowId window = activeWindow()) {
        // A window's application is read once (its properties and its process's files take a
        // dozen calls); again for another window, or once its process has ended, as an id can
        // come back.
        if (window != frontWindow || !frontApplication || frontApplication->isTerminated()) {
            frontWindow = window;
            frontApplication = X11Application::ofWindow(window);
        }
        return frontApplication;
    }
    return fallback ? fallback->frontmostApplication() : nullptr;
}

void X11Workspace::observeActivations(ActivationObserver observer) {
    if (fallback)
        fallback->observeActivations([this, observer](const ApplicationHandle& application) {
            if (!activeWindow())
                observer(application);
        });
    observers.push_back(std::move(observer));
}

bool X11Workspace::isTerminal(const RunningApplication& application) {
    return Terminals::isTerminal(application);
}

std::optional<QString> X11Workspace::selectionHeldBy(const RunningApplication& application) {
    Display* connection = X11::display();
    if (!connection)
        return std::nullopt;
    // The owner is often a hidden window of the application's own, which names no process.
    const X11::WindowId owner = XGetSelectionOwner(connection, X11::atom("PRIMARY"));
    const X11::WindowId window = windowOf(application.processId());
    if (!owner ||
        !(ofProcess(owner, application.processId()) || (window && sameClient(owner, window))))
        return std::nullopt;
    return pasteboard.selectionText();
}

bool X11Workspace::activate(const RunningApplication& application) {
    Display* connection = X11::display();
    const X11::WindowId window = connection ? windowOf(application.processId()) : 0;
    if (!window)
        return false;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = X11::atom("_NET_ACTIVE_WINDOW");
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2; // from a pager: the window manager does not second-guess it
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, X11::rootWindow(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(connection);
    return true;
}

void X11Workspace::yieldActivation(const RunningApplication&) {
    // X11 has no claim on activation to give up: the window manager grants a pager's request.
}

qint64 X11Workspace::ownProcessId() {
    return QCoreApplication::applicationPid();
}

std::optional<QString> X11Workspace::ownBundleIdentifier() {
    return X11Application::ownIdentifier();
}

bool X11Workspace::openURL(const QUrl& url) {
    return DesktopSettings::openAny(url);
}

bool X11Workspace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == X11::rootWindow() && change->atom == X11::atom("_NET_ACTIVE_WINDOW")) {
        answeredInPass.reset();
        // Reading the new window's properties inside Qt's event dispatch is left for after it.
        QMetaObject::invokeMethod(
            &context, [this] { activeWindowChanged(); }, Qt::QueuedConnection);
    }
    return false;
}

void X11Workspace::activeWindowChanged() {
    const ApplicationHandle frontmost = frontmostApplication();
    const qint64 process = frontmost ? frontmost->processId() : 0;
    if (process == lastActiveProcess)
        return;
    lastActiveProcess = process;
    if (!frontmost)
        return;
    for (const ActivationObserver& observer : observers)
        observer(frontmost);
}
