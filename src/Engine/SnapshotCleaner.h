#pragma once
// Cleans the successive snapshots of one rewrite, each to exactly what OutputCleaner::clean gives
// for it, at a cost in proportion to the snapshot's length rather than to the work of cleaning it
// from scratch: when a snapshot extends the one before, only what its new text can change is
// searched again. One per stream; not for use from several threads at once.

#include "Engine/CleaningRules.h"

#include <QString>

#include <array>

class SnapshotCleaner {
public:
    SnapshotCleaner();

    QString clean(const QString& snapshot);

private:
    // How far the removal of leading preambles had come: the offset of the text left, the next
    // pattern to try and whether the current pass removed anything.
    struct Peeling {
        qsizetype offset = 0;
        std::size_t pattern = 0;
        bool changed = false;
    };

    void restart();
    // The trimmed snapshot with its draft tags removed.
    QString removeDraftTags(const QString& trimmed);
    // Where the text left after its leading preambles begins.
    qsizetype peel(const QString& text);

    CleaningRules::Matcher draftTags;
    std::array<CleaningRules::Matcher, 4> preambles;

    // The last trimmed snapshot; it and the text before `tagsSettledUpTo` have been searched for
    // draft tags, giving `settledWithoutTags`. A tag may still begin in the rest.
    QString lastTrimmed;
    qsizetype tagsSettledUpTo = 0;
    QString settledWithoutTags;
    // The last text whose preambles were peeled, and the state of the first step whose result more
    // text could change: peeling an extension of that text resumes there.
    QString lastUntagged;
    Peeling settledPeeling;
};
