#include "Overlay/OverlayController.h"

#include "Overlay/OverlayPlacement.h"
#include "Overlay/OverlayViewModel.h"
#include "Overlay/SymbolImages.h"
#include "Platform/Platform.h"
#include "Platform/Screens.h"

#include <QCloseEvent>
#include <QExposeEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cmath>
#include <optional>
#include <utility>

namespace {
const QUrl cardSource(QStringLiteral("qrc:/overlay/OverlayView.qml"));
constexpr QSize initialSize(480, 360);

// How often the card is laid out at most to learn its natural size.
constexpr int maximumLayoutPasses = 4;

// Qt Quick lays items out lazily, before each frame; this lays out `item` and everything in it now,
// the innermost first.
void layOut(QQuickItem& item) {
    for (QQuickItem* child : item.childItems())
        layOut(*child);
    item.ensurePolished();
}

class PanelWindow final : public QQuickView {
public:
    void place(QPoint position) {
        placed = position;
        setPosition(position);
    }

    void showPlaced() {
        confirmingPlace = true;
        show();
    }

protected:
    // Moved while hidden and shown at once, the panel learns of the move only after the window
    // manager has taken it into a frame that is not yet placed, and Qt takes the frame's corner of
    // the screen for the panel's place: nothing corrects it later, so its texts would be reported
    // to screen readers that far off. Asking again, once shown, has the window manager confirm
    // the place.
    void exposeEvent(QExposeEvent* event) override {
        QQuickView::exposeEvent(event);
        if (isExposed() && std::exchange(confirmingPlace, false) && placed && position() != *placed)
            setPosition(*placed);
    }

    // Closing from the window manager only hides the panel: the preview goes on, and the
    // application does not take it for its last window closing.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
    }

private:
    std::optional<QPoint> placed;
    bool confirmingPlace = false;
};

PanelWindow& panelWindow(QQuickView& view) {
    return static_cast<PanelWindow&>(view);
}
} // namespace

OverlayPanel::OverlayPanel(std::shared_ptr<OverlayViewModel> viewModel)
    : model(std::move(viewModel)), view(std::make_unique<PanelWindow>()) {
    // The card compiled ahead of time (see CMakeLists.txt): its loader lives in a static library,
    // which the linker leaves out unless named.
    Q_INIT_RESOURCE(qmlcache_card);
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view->setTitle(QString::fromLatin1(Screens::panelTitle));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    view->setInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model.get())}});
    view->resize(initialSize);
    view->engine()->addImageProvider(QLatin1String(SymbolImages::scheme), new SymbolImages);
    view->setSource(cardSource);
    for (const QQmlError& error : view->errors())
        qWarning("The preview card failed to load: %s", qPrintable(error.toString()));
    if (QQuickItem* card = view->rootObject()) {
        QObject::connect(card, &QQuickItem::implicitWidthChanged, view.get(),
                         [this] { followCard(); });
        QObject::connect(card, &QQuickItem::implicitHeightChanged, view.get(),
                         [this] { followCard(); });
    }
}

OverlayPanel::~OverlayPanel() = default;

void OverlayPanel::setViewModel(std::shared_ptr<OverlayViewModel> viewModel) {
    if (viewModel == model)
        return;
    model->stop();
    QQmlEngine::setObjectOwnership(viewModel.get(), QQmlEngine::CppOwnership);
    if (QQuickItem* card = view->rootObject()) {
        card->setProperty("viewModel", QVariant::fromValue<QObject*>(viewModel.get()));
        QMetaObject::invokeMethod(card, "reset");
    }
    // A deferred delete waits until control is back in the event loop this was called from; a
    // queued task would also run inside a modal alert's nested loop opened by the same handler.
    auto* disposal = new QObject;
    QObject::connect(disposal, &QObject::destroyed,
                     [released = std::exchange(model, std::move(viewModel))] {});
    disposal->deleteLater();
}

QSizeF OverlayPanel::fittingSize() const {
    QQuickItem* card = view->rootObject();
    if (!card)
        return QSizeF();
    // Text that reflows to its new width changes the heights again, so the card is laid out until
    // its size holds.
    QSizeF size;
    for (int pass = 0; pass < maximumLayoutPasses; ++pass) {
        layOut(*card);
        const QSizeF laidOut(card->implicitWidth(), card->implicitHeight());
        if (laidOut == size)
            break;
        size = laidOut;
    }
    return size;
}

void OverlayPanel::setContentSize(QSizeF size) {
    const QSize whole(int(std::ceil(size.width())), int(std::ceil(size.height())));
    // A window of one fixed size is a dialog to tiling compositors (sway), which float it instead
    // of giving it half the screen; the card sets its own size anyway.
    view->setMinimumSize(whole);
    view->setMaximumSize(whole);
    view->resize(whole);
    // A window that has never been shown gets no resize event to pass on to its content.
    if (QQuickItem* card = view->rootObject())
        card->setSize(whole);
}

QRectF OverlayPanel::frame() const {
    // Read from the window, which the user may have dragged since it was placed. The screens only
    // convert into the window system's coordinates, by mirroring y and shifting; where a frame at
    // the origin would go gives the way back.
    const QSizeF size(view->size());
    const QPoint atOrigin = Platform::screens().windowPosition(QRectF(QPointF(0, 0), size));
    return QRectF(QPointF(view->x() - atOrigin.x(), atOrigin.y() - view->y()), size);
}

void OverlayPanel::setFrameOrigin(QPointF bottomLeft) {
    panelWindow(*view).place(
        Platform::screens().windowPosition(QRectF(bottomLeft, QSizeF(view->size()))));
}

void OverlayPanel::followCard() {
    const QQuickItem* card = view->rootObject();
    // The window system keeps a resized window's top-left corner, so the panel grows downwards
    // and is then pulled back into the usable area if it grew out of it.
    setContentSize(
        OverlayPlacement::contentSize(QSizeF(card->implicitWidth(), card->implicitHeight())));
    if (std::optional<QPointF> origin =
            OverlayPlacement::keptOnScreen(Platform::screens(), frame()))
        setFrameOrigin(*origin);
}

void OverlayPanel::orderFront() {
    panelWindow(*view).showPlaced();
    view->requestActivate();
}

void OverlayPanel::orderOut() {
    view->hide();
}

QQuickWindow& OverlayPanel::window() const {
    return *view;
}

OverlayController::OverlayController() = default;

OverlayController::~OverlayController() = default;

void OverlayController::show(std::shared_ptr<OverlayViewModel> viewModel,
                             const std::optional<QRectF>& selection) {
    if (window)
        window->setViewModel(std::move(viewModel));
    else
        window = std::make_unique<OverlayPanel>(std::move(viewModel));
    window->setContentSize(OverlayPlacement::contentSize(window->fittingSize()));
    if (!std::exchange(open, true)) {
        if (std::optional<QPointF> origin =
                OverlayPlacement::origin(Platform::screens(), window->frame().size(), selection))
            window->setFrameOrigin(*origin);
    }
    window->orderFront();
}

void OverlayController::close() {
    if (!std::exchange(open, false))
        return;
    // The window stays for the next preview, with this view model until then: usually called from
    // inside the card's own click or key handling (Replace, Cancel, Escape), which must not lose
    // the object it runs on.
    window->orderOut();
    window->viewModel().stop();
}
