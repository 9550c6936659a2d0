#pragma once
// Where the preview panel goes and how big it is: just below the selection, aligned with its left
// edge, where the desktop tells where the selection is (above it when there is no room below);
// else just below and to the right of the pointer. On the screen under the one or the other, kept
// inside that screen's usable area. Bottom-left coordinates.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class Screens;

namespace OverlayPlacement {

// The panel's content size for the view's natural size: below a minimum, the default size is used.
QSizeF contentSize(QSizeF fittingSize);

// The bottom-left corner for a panel of `size` beside the `selection`'s frame, or the pointer
// without one; none when the desktop has no screen at all.
std::optional<QPointF> origin(const Screens& screens, QSizeF size,
                              const std::optional<QRectF>& selection = std::nullopt);

// The bottom-left corner that brings a panel at `frame` back inside the usable area of the screen
// it is on, pulled in as origin() pulls a new panel; none when the desktop has no screen at all.
std::optional<QPointF> keptOnScreen(const Screens& screens, const QRectF& frame);

} // namespace OverlayPlacement
