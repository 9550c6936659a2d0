#include "Platform/Linux/KeyboardGrab.h"

#include "Platform/Linux/X11Connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xlib.h>

namespace KeyboardGrab {
namespace {

// Our own open menu holds a grab of its own; asking would take it away from the menu.
bool ownPopupOpen() {
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
        return window->isVisible() && window->type() == Qt::Popup;
    });
}

} // namespace

bool heldByAnotherClient() {
    Display* connection = X11::display();
    if (!connection || ownPopupOpen())
        return false;
    // The only way to learn of another client's grab is to try one: the server refuses while the
    // other holds it, and ours is let go at once.
    const int answer = XGrabKeyboard(connection, X11::rootWindow(), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (answer == GrabSuccess) {
        XUngrabKeyboard(connection, CurrentTime);
        XFlush(connection);
    }
    return answer == AlreadyGrabbed || answer == GrabFrozen;
}

} // namespace KeyboardGrab
