#pragma once
// Where a rewrite differs from its original, word by word: both texts are cut at ICU's word
// boundaries (words, and the spaces and punctuation between them, in every script) and compared
// with Myers' O(ND) difference algorithm. The search is bounded, so that two long and very
// different texts cost a bounded time: past the bound, the rest is reported as one change.

#include <QString>

#include <vector>

namespace WordDiff {

// A stretch where the texts differ: `originalLength` UTF-16 units of the original at
// `originalStart` were replaced by `rewriteLength` units of the rewrite at `rewriteStart`. Either
// length may be zero (an insertion or a removal). Between two hunks the texts agree.
struct Hunk {
    qsizetype originalStart = 0;
    qsizetype originalLength = 0;
    qsizetype rewriteStart = 0;
    qsizetype rewriteLength = 0;

    bool operator==(const Hunk&) const = default;
};

struct Result {
    // In text order, never adjacent and never empty.
    std::vector<Hunk> hunks;
    // False when the bound was reached and the end is one coarse change.
    bool exact = true;
    // How many words (not spaces nor punctuation) the rewrite holds.
    qsizetype rewriteWords = 0;
};

Result compare(const QString& original, const QString& rewrite);

} // namespace WordDiff
