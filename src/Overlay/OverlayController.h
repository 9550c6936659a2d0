#pragma once
// The floating preview panel and the controller that shows one preview at a time: one window,
// built for the first preview and reused for every later one, sized from its card, opened just
// below and to the right of the pointer on the screen under it, and hidden when the preview ends.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class OverlayViewModel;
class QQuickView;
class QQuickWindow;

// A frameless window above ordinary windows that takes the keyboard as soon as it shows, so Return
// and Escape work at once. Dragging its background moves it; closing it from the window manager
// only hides it. It grows and shrinks with its card, hanging from its top edge and staying inside
// the usable area of its screen. It holds the card's view model until it is given another.
class OverlayPanel {
public:
    explicit OverlayPanel(std::shared_ptr<OverlayViewModel> viewModel);
    // Binds the card to `viewModel`, scrolled to the start with nothing selected. The one bound
    // before is stopped at once and released once control is back in the event loop, since it may
    // be its own handler that runs now.
    void setViewModel(std::shared_ptr<OverlayViewModel> viewModel);
    ~OverlayPanel();
    OverlayPanel(const OverlayPanel&) = delete;
    OverlayPanel& operator=(const OverlayPanel&) = delete;

    // The card's natural size, laid out.
    QSizeF fittingSize() const;
    void setContentSize(QSizeF size);
    // The frame in the system's bottom-left coordinates, where the window is now.
    QRectF frame() const;
    void setFrameOrigin(QPointF origin);
    // Shows the panel in front and gives it the keyboard.
    void orderFront();
    void orderOut();

    QQuickWindow& window() const;
    OverlayViewModel& viewModel() const { return *model; }

private:
    // Resizes the panel to the card's natural size once it has changed.
    void followCard();

    std::shared_ptr<OverlayViewModel> model; // declared first, so it outlives the card bound to it
    std::unique_ptr<QQuickView> view;
};

class OverlayController {
public:
    OverlayController();
    ~OverlayController();

    // Shows the panel for `viewModel` in front: placed near the `selection`'s frame on screen, or
    // the pointer without one, when it was closed, left where it is when a preview is open, whose
    // view model gives way. The caller starts the view model's run afterwards.
    void show(std::shared_ptr<OverlayViewModel> viewModel,
              const std::optional<QRectF>& selection = std::nullopt);
    // Hides the panel and stops its view model's run, if a preview is open.
    void close();

    // The panel from the last show() until close(), also when hidden from the window manager.
    OverlayPanel* panel() const { return open ? window.get() : nullptr; }

private:
    std::unique_ptr<OverlayPanel> window;
    bool open = false;
};
