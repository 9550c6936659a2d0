#pragma once
// Turns a raw model reply into the text shown and pasted: strips draft tags, leading
// acknowledgements and lead-ins ending in a colon, and quotation marks around the whole text.
// Pure and stateless; safe on any thread.

#include <QString>

namespace OutputCleaner {

QString clean(const QString& text);

} // namespace OutputCleaner
