#pragma once
// The X server connection Quillet shares with Qt, and the few Xlib helpers the X11 services need:
// atoms, window properties, and catching the errors of a request. Xlib's headers stay out of the
// backend's headers: its macros clash with Qt's names.

#include <QByteArray>

#include <vector>

typedef struct _XDisplay Display;

namespace X11 {

using WindowId = unsigned long;
using AtomId = unsigned long;

// Qt's own connection; null when Qt runs on another platform.
Display* display();
WindowId rootWindow();
AtomId atom(const char* name);

// The 32-bit items of a property (windows, process ids, atoms); empty when the window has none.
std::vector<unsigned long> longs(WindowId window, AtomId property);
// The bytes of an 8-bit property (names, classes); empty when the window has none.
QByteArray bytes(WindowId window, AtomId property);

// Catches the errors of the requests made while it lives: the server reports them asynchronously,
// so `failed()` waits for its answer to everything sent so far.
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed();

private:
    // Xlib's handler type names a struct that cannot be declared here.
    void (*previous)();
    int outerErrors = 0;
};

} // namespace X11
