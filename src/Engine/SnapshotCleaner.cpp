#include "Engine/SnapshotCleaner.h"

#include <cstring>

using namespace CleaningRules;

namespace {

// Compares the bytes at memory speed: this runs over the whole text for every snapshot.
bool extends(const QString& text, const QString& earlier) {
    return earlier.size() <= text.size() &&
           std::memcmp(text.constData(), earlier.constData(), earlier.size() * sizeof(QChar)) == 0;
}

} // namespace

SnapshotCleaner::SnapshotCleaner()
    : draftTags(draftTagPattern()), preambles{Matcher(preamblePatterns()[0].get()),
                                              Matcher(preamblePatterns()[1].get()),
                                              Matcher(preamblePatterns()[2].get()),
                                              Matcher(preamblePatterns()[3].get())} {}

void SnapshotCleaner::restart() {
    lastTrimmed.clear();
    tagsSettledUpTo = 0;
    settledWithoutTags.clear();
    lastUntagged.clear();
    settledPeeling = {};
}

QString SnapshotCleaner::clean(const QString& snapshot) {
    const QString trimmed = snapshot.trimmed();
    if (trimmed.size() > longestSearchableText) {
        restart();
        return trimmed;
    }
    const QString untagged = removeDraftTags(trimmed).trimmed();
    const qsizetype start = peel(untagged);
    return stripWrappingQuotes(start == 0 ? untagged : untagged.sliced(start));
}

QString SnapshotCleaner::removeDraftTags(const QString& trimmed) {
    if (!extends(trimmed, lastTrimmed))
        restart();
    lastTrimmed = trimmed;

    // Tags found earlier stay found; one can only begin after the last of them, and within the
    // last few characters of the text before.
    draftTags.setText(trimmed);
    qsizetype copied = tagsSettledUpTo;
    for (auto tag = draftTags.find(copied); tag; tag = draftTags.next()) {
        settledWithoutTags += QStringView(trimmed).sliced(copied, tag->start - copied);
        copied = tag->end;
    }
    tagsSettledUpTo = std::max(copied, trimmed.size() - (longestDraftTag - 1));
    if (tagsSettledUpTo > copied)
        settledWithoutTags += QStringView(trimmed).sliced(copied, tagsSettledUpTo - copied);
    QString untagged = settledWithoutTags;
    untagged += QStringView(trimmed).sliced(tagsSettledUpTo);
    return untagged;
}

// The passes of the plain cleaner, run over the text in place: each pattern is tried where the
// text left begins, a match moves that start past it and the white space after it, and passes go
// on until one removes nothing. A step whose search read up to the end of the text, or whose
// match left nothing after it, may come out differently once more text arrives; the first such
// step is where the next extension resumes.
qsizetype SnapshotCleaner::peel(const QString& text) {
    if (!extends(text, lastUntagged))
        settledPeeling = {};
    lastUntagged = text;

    Peeling peeling = settledPeeling;
    bool settled = true;
    for (;;) {
        if (peeling.pattern == preambles.size()) {
            if (!peeling.changed)
                break;
            peeling = {peeling.offset, 0, false};
        }
        const Peeling before = peeling;
        Matcher& matcher = preambles[peeling.pattern++];
        matcher.setText(text);
        const auto match = matcher.matchAt(peeling.offset);
        bool open = matcher.hitEnd();
        if (match) {
            peeling.offset = match->end;
            while (peeling.offset < text.size() && text[peeling.offset].isSpace())
                ++peeling.offset;
            peeling.changed = true;
            open = open || peeling.offset == text.size();
        }
        if (settled && open) {
            settledPeeling = before;
            settled = false;
        }
    }
    if (settled)
        settledPeeling = peeling;
    return peeling.offset;
}
