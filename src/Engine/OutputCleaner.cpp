#include "Engine/OutputCleaner.h"

#include "Engine/CleaningRules.h"

namespace {

using namespace CleaningRules;

QString removeDraftTags(const QString& text) {
    Matcher matches(draftTagPattern(), text);
    QString kept;
    qsizetype copied = 0;
    while (const auto tag = matches.next()) {
        kept += QStringView(text).sliced(copied, tag->start - copied);
        copied = tag->end;
    }
    if (copied == 0)
        return text;
    kept += QStringView(text).sliced(copied);
    return kept;
}

// Each pattern is anchored at the start, so every removal takes a leading piece; passes repeat
// until one removes nothing, which peels stacked preambles one after another.
QString removePreambles(QString text) {
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& pattern : preamblePatterns()) {
            const auto match = Matcher(pattern.get(), text).next();
            if (!match)
                continue;
            text.remove(match->start, match->end - match->start);
            text = text.trimmed();
            changed = true;
        }
    }
    return text;
}

} // namespace

namespace OutputCleaner {

QString clean(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() > longestSearchableText)
        return trimmed;
    return stripWrappingQuotes(removePreambles(removeDraftTags(trimmed).trimmed()));
}

} // namespace OutputCleaner
