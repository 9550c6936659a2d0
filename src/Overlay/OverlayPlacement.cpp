#include "Overlay/OverlayPlacement.h"

#include "Platform/Screens.h"

namespace OverlayPlacement {
namespace {
constexpr QSizeF defaultSize(480, 360);
constexpr QSizeF minimumSize(200, 160);
// The panel's top-left corner sits this far right of and below the pointer.
constexpr double pointerOffset = 12;
// The gap between the selection's line and the panel below or above it.
constexpr double selectionGap = 6;
// How far inside the usable area a panel is kept when it has to be pulled back.
constexpr double edgeInset = 8;

// A point on the maximum x or y edge lies outside, so adjoining screens never both claim it.
bool contains(const QRectF& rect, QPointF point) {
    return rect.x() <= point.x() && point.x() < rect.x() + rect.width() && rect.y() <= point.y() &&
           point.y() < rect.y() + rect.height();
}

std::optional<Screen> screenUnder(const Screens& screens, QPointF point) {
    for (const Screen& screen : screens.screens())
        if (contains(screen.frame, point))
            return screen;
    return screens.mainScreen();
}

// Pulls a panel of `size` at `origin` back inside `visible`, edge by edge.
QPointF keptInside(const QRectF& visible, QPointF origin, QSizeF size) {
    const double minX = visible.x(), maxX = visible.x() + visible.width();
    const double minY = visible.y(), maxY = visible.y() + visible.height();
    double x = origin.x(), y = origin.y();
    if (maxX < x + size.width())
        x = maxX - size.width() - edgeInset;
    // The left and top pulls come last, so they win for a panel larger than the usable area.
    if (x <= minX + edgeInset)
        x = minX + edgeInset;
    // Pushed up rather than flipped above the pointer, so the panel may cover the pointer.
    if (y < minY)
        y = minY + edgeInset;
    if (maxY < y + size.height())
        y = maxY - size.height() - edgeInset;
    return QPointF(x, y);
}
} // namespace

QSizeF contentSize(QSizeF fittingSize) {
    return QSizeF(
        fittingSize.width() < minimumSize.width() ? defaultSize.width() : fittingSize.width(),
        fittingSize.height() < minimumSize.height() ? defaultSize.height() : fittingSize.height());
}

std::optional<QPointF> origin(const Screens& screens, QSizeF size,
                              const std::optional<QRectF>& selection) {
    if (selection) {
        const std::optional<Screen> screen = screenUnder(screens, selection->center());
        if (!screen)
            return std::nullopt;
        const QRectF& visible = screen->visibleFrame;
        const double below = selection->y() - selectionGap - size.height();
        const double above = selection->y() + selection->height() + selectionGap;
        // Above only when it fits there and not below, so the panel never covers the selection
        // while either side can hold it.
        const bool upward =
            below < visible.y() && above + size.height() <= visible.y() + visible.height();
        return keptInside(visible, QPointF(selection->x(), upward ? above : below), size);
    }
    const QPointF pointer = screens.pointerLocation();
    const std::optional<Screen> screen = screenUnder(screens, pointer);
    if (!screen)
        return std::nullopt;
    const QPointF belowRight(pointer.x() + pointerOffset,
                             pointer.y() - size.height() - pointerOffset);
    return keptInside(screen->visibleFrame, belowRight, size);
}

std::optional<QPointF> keptOnScreen(const Screens& screens, const QRectF& frame) {
    const std::optional<Screen> screen = screenUnder(screens, frame.center());
    if (!screen)
        return std::nullopt;
    return keptInside(screen->visibleFrame, QPointF(frame.x(), frame.y()), frame.size());
}

} // namespace OverlayPlacement
