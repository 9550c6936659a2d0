/*
 * Keeps the screens and the pointer a test sets, and turns a frame measured upward into a window
 * position measured downward.
 */
#include "Platform/Simulated/SimulatedScreens.h"

#include <cmath>

SimulatedScreens::SimulatedScreens() {
    const Screen screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)};
    setScreens({screen}, screen);
    setPointer(QPointF(720, 450));
}

QPoint SimulatedScreens::windowPosition(const QRectF& frame) const {
    const double top = all.empty() ? 0 : all.front().frame.y() + all.front().frame.height();
    // On the default screen a frame at y 800, 50 high, gives 900 - 800 - 50 = 50.
    return QPoint(int(std::lround(frame.x())), int(std::lround(top - frame.y() - frame.height())));
}

void SimulatedScreens::setScreens(std::vector<Screen> screens, std::optional<Screen> mainScreen) {
    all = std::move(screens);
    main = std::move(mainScreen);
}
