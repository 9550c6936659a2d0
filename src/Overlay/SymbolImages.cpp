#include "Overlay/SymbolImages.h"

#include <QColor>
#include <QImageReader>
#include <QPainter>

namespace {
// A symbol's size when the card asks for none.
constexpr QSize naturalSize(16, 16);
} // namespace

SymbolImages::SymbolImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QColor color(QLatin1Char('#') + id.mid(slash + 1));
    QImageReader reader(QStringLiteral(":/overlay/symbols/%1.svg").arg(id.left(slash)));
    reader.setScaledSize(requestedSize.isValid() ? requestedSize : naturalSize);
    QImage image = reader.read();
    if (image.isNull() || !color.isValid()) {
        qWarning("The card has no symbol %s", qPrintable(id));
        return QImage();
    }
    // The symbols are drawn in black: their coverage, filled with the colour, is the symbol in it.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    *size = image.size();
    return image;
}
