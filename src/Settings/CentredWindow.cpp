#include "Settings/CentredWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace CentredWindow {

void show(QWidget& window) {
    // Centred once shown, when the size of the window manager's frame is known.
    window.show();
    QRect frame = window.frameGeometry();
    frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    window.move(frame.topLeft());
    window.raise();
    window.activateWindow();
}

} // namespace CentredWindow
