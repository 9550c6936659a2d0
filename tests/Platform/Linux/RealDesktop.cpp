#include "RealDesktop.h"

#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Linux/X11Connection.h"

#include <QProcess>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
constexpr int patienceMilliseconds = 15000;
}

RealDesktop::RealDesktop() : scope(LinuxDesktop::services()) {}

bool RealDesktop::run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

bool RealDesktop::waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, patienceMilliseconds);
}

OtherClient::OtherClient() : connection(XOpenDisplay(nullptr)) {}

OtherClient::~OtherClient() {
    XCloseDisplay(connection);
}

bool OtherClient::grabKeyboard() {
    const bool grabbed = XGrabKeyboard(connection, DefaultRootWindow(connection), False,
                                       GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XSync(connection, False);
    return grabbed;
}

bool OtherClient::grabKey(unsigned int keycode, unsigned int modifiers) {
    static bool refused;
    refused = false;
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XGrabKey(connection, int(keycode), modifiers, DefaultRootWindow(connection), False,
             GrabModeAsync, GrabModeAsync);
    XSync(connection, False);
    XSetErrorHandler(previous);
    return !refused;
}

bool OtherClient::receivedKeyPress() {
    XSync(connection, False);
    bool received = false;
    XEvent event;
    while (XCheckTypedEvent(connection, KeyPress, &event))
        received = true;
    return received;
}

namespace Keyboard {

void press(unsigned int keycode) {
    XTestFakeKeyEvent(X11::display(), keycode, True, CurrentTime);
    XFlush(X11::display());
}

void release(unsigned int keycode) {
    XTestFakeKeyEvent(X11::display(), keycode, False, CurrentTime);
    XFlush(X11::display());
}

unsigned int keycode(const char* keysymName) {
    return XKeysymToKeycode(X11::display(), XStringToKeysym(keysymName));
}

} // namespace Keyboard
