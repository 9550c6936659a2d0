#include "Platform/Linux/X11Connection.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace X11 {
namespace {

// Properties this backend reads are small; a longer one is cut here rather than read whole.
constexpr long propertyLengthLimit = 64 * 1024;

int caughtErrors = 0;

int countError(Display*, XErrorEvent*) {
    ++caughtErrors;
    return 0;
}

// Waits for the server's answer to every request sent so far, unless it has answered the last one
// already (a request with a reply, such as reading a property, is answered in order, so its
// reply comes after any error of the requests before it). A round trip saved each time counts:
// every window property the desktop services read is one.
void settle(Display* connection) {
    if (connection && XLastKnownRequestProcessed(connection) != XNextRequest(connection) - 1)
        XSync(connection, False);
}

QByteArray rawProperty(WindowId window, AtomId property, int wantedFormat) {
    Display* connection = display();
    if (!connection || !window)
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ErrorTrap trap; // the window may be gone already
    const int status =
        XGetWindowProperty(connection, window, property, 0, propertyLengthLimit, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data);
    QByteArray result;
    if (status == Success && data && format == wantedFormat) {
        // Xlib hands 32-bit items over as longs.
        const qsizetype itemSize = format == 32 ? qsizetype(sizeof(long)) : format / 8;
        result = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count) * itemSize);
    }
    if (data)
        XFree(data);
    return trap.failed() ? QByteArray() : result;
}

} // namespace

Display* display() {
    // `quillet polish` runs on a plain QCoreApplication, without a display.
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 =
        application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

WindowId rootWindow() {
    Display* connection = display();
    return connection ? DefaultRootWindow(connection) : 0;
}

AtomId atom(const char* name) {
    Display* connection = display();
    return connection ? XInternAtom(connection, name, False) : 0;
}

std::vector<unsigned long> longs(WindowId window, AtomId property) {
    const QByteArray raw = rawProperty(window, property, 32);
    std::vector<unsigned long> items(size_t(raw.size()) / sizeof(long));
    if (!items.empty())
        std::memcpy(items.data(), raw.constData(), items.size() * sizeof(long));
    return items;
}

QByteArray bytes(WindowId window, AtomId property) {
    return rawProperty(window, property, 8);
}

ErrorTrap::ErrorTrap() : previous(reinterpret_cast<void (*)()>(XSetErrorHandler(countError))) {
    // Errors of requests sent before belong to whoever sent them: a trap around this one counts
    // them as its own.
    settle(display());
    outerErrors = caughtErrors;
    caughtErrors = 0;
}

ErrorTrap::~ErrorTrap() {
    settle(display());
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous));
    caughtErrors = outerErrors;
}

bool ErrorTrap::failed() {
    settle(display());
    return caughtErrors > 0;
}

} // namespace X11
