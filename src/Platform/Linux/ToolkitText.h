#pragma once
// The units in which an application's toolkit counts text over AT-SPI, and the translation to the
// UTF-16 code units the system counts in. GTK (and Chromium) count characters, that is code points,
// and take the length of inserted text in UTF-8 bytes; Qt and Gecko count UTF-16 code units.

#include <QString>
#include <QtGlobal>

class ToolkitText {
public:
    // From the toolkit name AT-SPI reports ("gtk", "GTK", "Qt", "Gecko", ...). Toolkits we do not
    // know count characters, as AT-SPI's own interfaces say offsets do.
    static ToolkitText of(const QString& toolkitName);

    // The UTF-16 position in `text` of the toolkit's `offset`, clamped to the text.
    qint64 toUtf16(const QString& text, qint64 offset) const;
    // The toolkit's offset of the UTF-16 position `position` in `text`, clamped to the text.
    qint64 fromUtf16(const QString& text, qint64 position) const;
    // The length argument for inserting `text`.
    qint64 insertLength(const QString& text) const;

private:
    explicit ToolkitText(bool countsCodePoints) : countsCodePoints(countsCodePoints) {}

    bool countsCodePoints;
};
