#pragma once
// Screens and a pointer that tests script. Until a test says otherwise there is one 1440 × 900
// screen with a 25-point panel along its top, and the pointer in its middle.

#include "Platform/Screens.h"

class SimulatedScreens final : public Screens {
public:
    SimulatedScreens();

    QPointF pointerLocation() const override { return pointer; }
    std::vector<Screen> screens() const override { return all; }
    std::optional<Screen> mainScreen() const override { return main; }
    // Mirrors the frame against the top of the first screen, as a desktop with that screen primary.
    QPoint windowPosition(const QRectF& frame) const override;

    // Control.
    void setPointer(QPointF location) { pointer = location; }
    void setScreens(std::vector<Screen> screens, std::optional<Screen> mainScreen);

private:
    QPointF pointer;
    std::vector<Screen> all;
    std::optional<Screen> main;
};
