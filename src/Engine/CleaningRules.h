#pragma once
// The rules of the output cleaner, shared by its plain form (OutputCleaner) and its form for
// growing snapshots (SnapshotCleaner): the compiled patterns, a matcher over a QString's own
// UTF-16, and the removal of wrapping quotes.

#include <QString>

#include <unicode/regex.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace CleaningRules {

// The acknowledgements and lead-ins, each anchored at the start of the text, in the order tried.
const std::array<std::unique_ptr<const icu::RegexPattern>, 4>& preamblePatterns();
const icu::RegexPattern* draftTagPattern();
// The longest text the draft-tag pattern matches, "</draft>".
constexpr qsizetype longestDraftTag = 8;

// ICU addresses text with 32-bit offsets.
constexpr qsizetype longestSearchableText = std::numeric_limits<int32_t>::max();

struct Range {
    qsizetype start;
    qsizetype end;
};

// Leftmost matches of one pattern in a text, read in place. Any ICU failure (a missing pattern,
// exhausted memory or backtracking stack) reads as no match.
class Matcher {
public:
    explicit Matcher(const icu::RegexPattern* pattern);
    Matcher(const icu::RegexPattern* pattern, const QString& text);
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Points the matcher at `text`, which must outlive its use.
    void setText(const QString& text);
    // The next match after the previous one, or the first at `from` or later. The text before
    // `from` is out of sight, as if it had been cut off.
    std::optional<Range> next();
    std::optional<Range> find(qsizetype from);
    // A match that begins exactly at `from`; for a pattern anchored at the start, the same as
    // find(from) without searching the rest of the text.
    std::optional<Range> matchAt(qsizetype from);
    // Whether the last search read up to the end of the text, so more text could change its result.
    bool hitEnd() const;

private:
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input; // a read-only alias; the matcher keeps a reference to it
    const std::unique_ptr<icu::RegexMatcher> matcher;
};

// Only quotes around the whole text go, once, by the first pair that matches.
QString stripWrappingQuotes(const QString& text);

} // namespace CleaningRules
