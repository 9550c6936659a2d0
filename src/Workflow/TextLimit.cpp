/*
 * Trims a view, not the string, so the check copies no text here.
 */
#include "Workflow/TextLimit.h"

#include "Core/Graphemes.h"

namespace TextLimit {

bool isTooLong(const QString& text) {
    return Graphemes::countExceeds(QStringView(text).trimmed(), maximumCharacters);
}

} // namespace TextLimit
