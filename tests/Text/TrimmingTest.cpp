// The product trims with QString::trimmed() everywhere; this pins its set to exactly the Unicode
// separators (category Z), tab, U+000A..U+000D and U+0085, judged against ICU's own tables.

#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <QString>

namespace {

bool inTrimSet(char16_t unit) {
    switch (u_charType(unit)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return unit == u'\t' || (unit >= 0x0A && unit <= 0x0D) || unit == 0x85;
    }
}

TEST(Trimming, TrimmedRemovesExactlyTheWhitespaceAndNewlineSet) {
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        const char16_t unit = char16_t(code);
        if (QChar::isSurrogate(unit))
            continue;
        const QString edge(QChar{unit});
        const QString trimmed = (edge + edge + "x" + edge).trimmed();
        EXPECT_EQ(trimmed == "x", inTrimSet(unit)) << "U+" << std::hex << unsigned(code);
    }
    // Invisible but not white space: these stay part of the text.
    for (char16_t kept : {u'\u200B', u'\uFEFF', u'\u180E', u'\u2060'})
        EXPECT_EQ(QString(QChar{kept}).trimmed().size(), 1) << std::hex << unsigned(kept);
}

} // namespace
