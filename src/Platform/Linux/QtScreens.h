#pragma once
// The screens and the pointer as Qt sees them, turned from Qt's top-left coordinates (y down, the
// origin wherever the desktop puts it) into the system's bottom-left ones.

#include "Platform/Screens.h"

class QScreen;

class QtScreens : public Screens {
public:
    QPointF pointerLocation() const override;
    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    QPoint windowPosition(const QRectF& frame) const override;

    // The system's frame of `rect`, given in Qt's (the desktop's) top-left coordinates.
    static QRectF systemFrame(const QRect& rect);

private:
    static Screen describe(const QScreen& screen);
};
