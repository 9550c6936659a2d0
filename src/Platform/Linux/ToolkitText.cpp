#include "Platform/Linux/ToolkitText.h"

namespace {

// How many UTF-16 units the code point at `at` takes: 2 for a surrogate pair, 1 otherwise (a lone
// surrogate counts as a code point of its own).
qint64 unitsAt(const QString& text, qint64 at) {
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

} // namespace

ToolkitText ToolkitText::of(const QString& toolkitName) {
    return ToolkitText(toolkitName.compare(QLatin1String("Qt"), Qt::CaseInsensitive) != 0 &&
                       toolkitName.compare(QLatin1String("Gecko"), Qt::CaseInsensitive) != 0);
}

qint64 ToolkitText::toUtf16(const QString& text, qint64 offset) const {
    if (!countsCodePoints)
        return qBound<qint64>(0, offset, text.size());
    qint64 position = 0;
    for (qint64 counted = 0; counted < offset && position < text.size(); ++counted)
        position += unitsAt(text, position);
    return position;
}

qint64 ToolkitText::fromUtf16(const QString& text, qint64 position) const {
    const qint64 end = qBound<qint64>(0, position, text.size());
    if (!countsCodePoints)
        return end;
    qint64 offset = 0;
    for (qint64 at = 0; at < end; at += unitsAt(text, at))
        ++offset;
    return offset;
}

qint64 ToolkitText::insertLength(const QString& text) const {
    return countsCodePoints ? text.toUtf8().size() : text.size();
}
