#include "Platform/Linux/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
// The primary screen's geometry in Qt's coordinates: its bottom-left corner is the system's origin.
QRect primaryGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

double systemTop() {
    const QRect primary = primaryGeometry();
    return primary.y() + primary.height();
}

} // namespace

QRectF QtScreens::systemFrame(const QRect& rect) {
    return QRectF(rect.x() - primaryGeometry().x(), systemTop() - rect.y() - rect.height(),
                  rect.width(), rect.height());
}

QPointF QtScreens::pointerLocation() const {
    const QPoint cursor = QCursor::pos();
    // Qt names a pixel by its top-left corner; the pixel's bottom edge keeps a pointer on the top
    // row of a screen inside that screen's frame.
    return QPointF(cursor.x() - primaryGeometry().x(), systemTop() - cursor.y() - 1);
}

std::vector<Screen> QtScreens::screens() const {
    std::vector<Screen> all;
    for (const QScreen* screen : QGuiApplication::screens())
        all.push_back(describe(*screen));
    return all;
}

std::optional<Screen> QtScreens::mainScreen() const {
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return describe(*primary);
    return std::nullopt;
}

QPoint QtScreens::windowPosition(const QRectF& frame) const {
    return QPoint(int(std::lround(frame.x() + primaryGeometry().x())),
                  int(std::lround(systemTop() - frame.y() - frame.height())));
}

Screen QtScreens::describe(const QScreen& screen) {
    return Screen{systemFrame(screen.geometry()), systemFrame(screen.availableGeometry())};
}
