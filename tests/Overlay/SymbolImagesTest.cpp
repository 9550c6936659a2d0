#include "Overlay/SymbolImages.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

// The colours a symbol's pixels are drawn in, ignoring the transparent ones.
QList<QRgb> inkOf(const QImage& image) {
    QList<QRgb> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() == 255)
                if (!ink.contains(pixel.rgba()))
                    ink << pixel.rgba();
    return ink;
}

// A symbol comes at the size asked for, drawn wholly in the colour named in its address; a name
// the card has no symbol for gives no image.
TEST(SymbolImages, DrawsTheNamedSymbolInItsColourAtTheSizeAskedFor) {
    SymbolImages symbols;
    QSize size;
    const QImage check = symbols.requestImage("checkmark/308cc6", &size, QSize(14, 14));
    EXPECT_EQ(check.size(), QSize(14, 14));
    EXPECT_EQ(size, QSize(14, 14));
    EXPECT_EQ(inkOf(check), QList<QRgb>{QColor(0x30, 0x8c, 0xc6).rgba()});

    const QImage wand = symbols.requestImage("wand.and.stars/e8e8e8", &size, QSize());
    EXPECT_EQ(wand.size(), QSize(16, 16)) << "the symbols' own size";
    EXPECT_EQ(inkOf(wand), QList<QRgb>{QColor(0xe8, 0xe8, 0xe8).rgba()});

    EXPECT_TRUE(symbols.requestImage("no.such.symbol/000000", &size, QSize(14, 14)).isNull());
    EXPECT_TRUE(symbols.requestImage("checkmark/not-a-colour", &size, QSize(14, 14)).isNull());
}

} // namespace
