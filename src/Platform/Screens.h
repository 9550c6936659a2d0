#pragma once
// The screens and the pointer, in the system's coordinates: origin at the bottom-left corner of the
// primary screen, y growing upwards. A rectangle's x() and y() are its minimum corner.

#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

struct Screen {
    QRectF frame;        // the whole screen
    QRectF visibleFrame; // what windows may use: without panels and docks
};

class Screens {
public:
    // The title of the preview panel, by which the desktop's backend tells it from Quillet's other
    // windows.
    static constexpr const char* panelTitle = "Quillet Preview";

    virtual ~Screens() = default;

    virtual QPointF pointerLocation() const = 0;
    // Every screen, in the desktop's order.
    virtual std::vector<Screen> screens() const = 0;
    // The screen new windows belong on when nothing else decides; none without screens.
    virtual std::optional<Screen> mainScreen() const = 0;
    // Where the windowing toolkit must put the top-left corner of a window to give it `frame`.
    virtual QPoint windowPosition(const QRectF& frame) const = 0;
};
