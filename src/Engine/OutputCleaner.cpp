#include "Engine/OutputCleaner.h"

#include "Graphemes.h"

#include <unicode/regex.h>

#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The patterns are written in ICU's dialect: \s is any Unicode white space (line feeds included),
// \b follows ICU's word characters, and ^ is the very start of the text.
std::unique_ptr<const icu::RegexPattern> compile(const char16_t* source) {
    UParseError parseError;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<const icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(source), 0, parseError, status));
    return U_SUCCESS(status) ? std::move(pattern) : nullptr;
}

// Compiled once; a compiled pattern may be shared between threads, its matchers may not.
const auto& preamblePatterns() {
    static const std::array patterns{
        compile(
            uR"re((?i)^\s*(sure|certainly|of course|okay|ok|got it|absolutely|no problem)?[\s,!.\-]*here\s*('s| is| are)?\b[^:\n]*:\s*)re"),
        compile(
            uR"re((?i)^\s*(sure|certainly|of course|okay|ok)?[\s,!.\-]*i\s*('ve| have)\s+(rewritten|polished|revised|updated|improved)\b[^:\n]*:\s*)re"),
        compile(
            uR"re((?i)^\s*(the\s+)?(rewritten|polished|revised|updated|improved)\s+(message|text|version)\b[^:\n]*:\s*)re"),
        compile(
            uR"re((?i)^\s*(sure|certainly|of course|okay|absolutely|got it|no problem)[!.,]*\s*\n+)re"),
    };
    return patterns;
}

const icu::RegexPattern* draftTagPattern() {
    static const auto pattern = compile(uR"re((?i)</?draft>)re");
    return pattern.get();
}

struct QuotePair {
    QString opening;
    QString closing;
};

const auto& quotePairs() {
    static const std::array<QuotePair, 5> pairs{{
        {QStringLiteral(u"\""), QStringLiteral(u"\"")},
        {QStringLiteral(u"'"), QStringLiteral(u"'")},
        {QStringLiteral(u"\u201C"), QStringLiteral(u"\u201D")},
        {QStringLiteral(u"\u2018"), QStringLiteral(u"\u2019")},
        {QStringLiteral(u"`"), QStringLiteral(u"`")},
    }};
    return pairs;
}

// ICU addresses text with 32-bit offsets.
constexpr qsizetype longestSearchableText = std::numeric_limits<int32_t>::max();

struct Range {
    qsizetype start;
    qsizetype end;
};

// The successive leftmost matches of one pattern, searched in the QString's own UTF-16. Any ICU
// failure (a missing pattern, exhausted memory or backtracking stack) ends the matches.
class Matches {
public:
    Matches(const icu::RegexPattern* pattern, const QString& text)
        : input(false, QStringView(text).utf16(), int32_t(text.size())),
          matcher(pattern ? pattern->matcher(input, status) : nullptr) {}
    Matches(const Matches&) = delete;
    Matches& operator=(const Matches&) = delete;

    std::optional<Range> next() {
        if (!matcher || U_FAILURE(status) || !matcher->find(status))
            return std::nullopt;
        const Range range{matcher->start(status), matcher->end(status)};
        if (U_FAILURE(status))
            return std::nullopt;
        return range;
    }

private:
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input; // a read-only alias; the matcher keeps a reference to it
    const std::unique_ptr<icu::RegexMatcher> matcher;
};

QString removeDraftTags(const QString& text) {
    Matches matches(draftTagPattern(), text);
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
            const auto match = Matches(pattern.get(), text).next();
            if (!match)
                continue;
            text.remove(match->start, match->end - match->start);
            text = text.trimmed();
            changed = true;
        }
    }
    return text;
}

// Only quotes around the whole text go, once; the first and last user-perceived characters are
// compared, so a mark carrying a combining accent is not a plain quotation mark.
QString stripWrappingQuotes(const QString& text) {
    // Fewer than two characters: the first is the whole text. Cheaper than counting a long reply.
    const QString first = Graphemes::first(text);
    if (first.size() == text.size())
        return text;
    const QString last = Graphemes::last(text);
    for (const auto& [opening, closing] : quotePairs()) {
        if (first == opening && last == closing)
            return text.sliced(first.size(), text.size() - first.size() - last.size()).trimmed();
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
