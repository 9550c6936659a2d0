#pragma once
// The card's symbols, each drawn in one colour at the size asked for: "image://symbol/NAME/RRGGBB"
// (or AARRGGBB) is the symbol NAME of qrc:/overlay/symbols/, its strokes in that colour.

#include <QQuickImageProvider>

class SymbolImages final : public QQuickImageProvider {
public:
    // The name the card's image sources use.
    static constexpr const char* scheme = "symbol";

    SymbolImages();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
