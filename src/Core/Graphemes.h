#pragma once
// User-perceived characters (extended grapheme clusters): the one way the product counts,
// measures and slices "characters", so that an emoji with modifiers or a letter with its
// combining marks is always one character.

#include <QString>
#include <QStringView>

#include <functional>

namespace Graphemes {

// The number of grapheme clusters in `text`.
qsizetype count(const QString& text);
// Whether `text` has more than `limit` clusters; reads no further than the cluster past the limit.
bool countExceeds(QStringView text, qsizetype limit);
// The longest start of `text` made of whole clusters and no more than `utf16Length` code units.
QString prefix(const QString& text, qsizetype utf16Length);

// Whether `utf16Offset` falls between two clusters. Both ends of the text are boundaries; an offset
// inside a cluster (including inside a surrogate pair) or outside the text is not.
bool isBoundary(const QString& text, qsizetype utf16Offset);

// Calls `visit` with each cluster of `text` in order, as a view into `text`.
void forEach(const QString& text, const std::function<void(QStringView)>& visit);

// The first and the last cluster of `text`; empty for an empty text.
QString first(const QString& text);
QString last(const QString& text);

} // namespace Graphemes
