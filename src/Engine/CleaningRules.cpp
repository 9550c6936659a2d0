#include "Engine/CleaningRules.h"

#include "Core/Graphemes.h"

#include <algorithm>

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

} // namespace

namespace CleaningRules {

// Compiled once; a compiled pattern may be shared between threads, its matchers may not.
const std::array<std::unique_ptr<const icu::RegexPattern>, 4>& preamblePatterns() {
    static const std::array<std::unique_ptr<const icu::RegexPattern>, 4> patterns{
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

Matcher::Matcher(const icu::RegexPattern* pattern)
    : matcher(pattern ? pattern->matcher(status) : nullptr) {}

Matcher::Matcher(const icu::RegexPattern* pattern, const QString& text) : Matcher(pattern) {
    setText(text);
}

void Matcher::setText(const QString& text) {
    status = U_ZERO_ERROR;
    input.setTo(false, QStringView(text).utf16(), int32_t(text.size()));
    if (matcher)
        matcher->reset(input);
}

std::optional<Range> Matcher::next() {
    if (!matcher || U_FAILURE(status) || !matcher->find(status))
        return std::nullopt;
    const Range range{matcher->start(status), matcher->end(status)};
    if (U_FAILURE(status))
        return std::nullopt;
    return range;
}

std::optional<Range> Matcher::find(qsizetype from) {
    if (matcher)
        matcher->region(from, input.length(), status);
    return next();
}

std::optional<Range> Matcher::matchAt(qsizetype from) {
    if (!matcher || (matcher->region(from, input.length(), status), U_FAILURE(status)) ||
        !matcher->lookingAt(status))
        return std::nullopt;
    return Range{matcher->start(status), matcher->end(status)};
}

bool Matcher::hitEnd() const {
    return !matcher || U_FAILURE(status) || matcher->hitEnd();
}

// The first and last user-perceived characters are compared, so a mark carrying a combining accent
// is not a plain quotation mark.
QString stripWrappingQuotes(const QString& text) {
    // Clusters are costly to find; a text that does not even begin and end with the units of a
    // pair cannot have them as its first and last characters.
    if (std::none_of(quotePairs().begin(), quotePairs().end(), [&](const QuotePair& pair) {
            return text.startsWith(pair.opening) && text.endsWith(pair.closing);
        }))
        return text;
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

} // namespace CleaningRules
