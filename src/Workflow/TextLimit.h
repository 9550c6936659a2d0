#pragma once
// The one limit on the text Quillet polishes, whichever way it comes in: the hot keys, the tray's
// clipboard item and the Services entry. Far beyond any selection a model rewrites well, and small
// enough that counting, trimming and showing it never stall the application.

#include <QString>

namespace TextLimit {

// In characters (grapheme clusters, as every count of the product) of the text as it would be
// polished: trimmed of white space at both ends.
inline constexpr qsizetype maximumCharacters = 100'000;

bool isTooLong(const QString& text);

} // namespace TextLimit
