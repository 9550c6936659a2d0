/*
 * Draws an icon from an image file through an engine that keeps one pixmap per requested size in
 * its own hash; painting uses the same lookup, so each engine reads the file once per size.
 */
#include "Shell/UncachedIcon.h"

#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace UncachedIcon {
namespace {

class Engine final : public QIconEngine {
public:
    explicit Engine(QString path) : path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // Every mode and state shows the same drawing.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (const auto drawn = pixmaps.constFind(size); drawn != pixmaps.constEnd())
            return *drawn;
        QImageReader reader(path);
        reader.setScaledSize(size);
        // A failed read is stored too: later requests for that size get the null pixmap without
        // another try.
        return pixmaps[size] = QPixmap::fromImage(reader.read());
    }

    QIconEngine* clone() const override { return new Engine(*this); }

private:
    QString path;
    QHash<QSize, QPixmap> pixmaps;
};

} // namespace

QIcon fromSvg(const QString& path) {
    return QIcon(new Engine(path));
}

} // namespace UncachedIcon
