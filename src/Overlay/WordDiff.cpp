#include "Overlay/WordDiff.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace WordDiff {
namespace {

// How far the search goes: at most this many edits, words and the spaces between them counted
// apart (its time and memory grow with their square: here 1 MB and a few milliseconds, ten times a
// second while a rewrite streams), and this many steps along the diagonals in all.
constexpr int maxEdits = 500;
constexpr qint64 maxSteps = 20'000'000;

// A text cut into tokens: where each begins (with its end as a last entry) and, for each, a number
// that two tokens share exactly when their texts are equal.
struct Tokens {
    std::vector<qsizetype> starts;
    std::vector<int> ids;
    qsizetype words = 0;

    qsizetype begin(qsizetype token) const { return starts[std::size_t(token)]; }
};

icu::BreakIterator& wordIterator() {
    // Iterators are costly to create and may not be shared between threads.
    thread_local const std::unique_ptr<icu::BreakIterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created)
            qFatal("ICU word break iterator unavailable: %s", u_errorName(status));
        return created;
    }();
    return *instance;
}

Tokens tokenize(const QString& text, QHash<QStringView, int>& vocabulary) {
    Tokens tokens;
    tokens.starts.push_back(0);
    if (text.isEmpty())
        return tokens;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, QStringView(text).utf16(), text.size(), &status);
    icu::BreakIterator& iterator = wordIterator();
    iterator.setText(&utext, status);
    qsizetype start = iterator.first();
    for (int32_t end = iterator.next(); end != icu::BreakIterator::DONE; end = iterator.next()) {
        const QStringView token = QStringView(text).sliced(start, end - start);
        auto known = vocabulary.constFind(token);
        if (known == vocabulary.constEnd())
            known = vocabulary.insert(token, int(vocabulary.size()));
        tokens.ids.push_back(*known);
        if (iterator.getRuleStatus() != UBRK_WORD_NONE)
            ++tokens.words;
        tokens.starts.push_back(end);
        start = end;
    }
    utext_close(&utext);
    return tokens;
}

// One step of the shortest edit script over tokens.
enum class Step { keep, remove, insert };

// Myers' greedy forward search over a[0, n) and b[0, m), keeping each round's furthest reaches so
// that the path can be walked back. Returns the steps in order.
std::vector<Step> shortestEdits(const int* a, qsizetype n, const int* b, qsizetype m, bool& exact) {
    const auto wholesale = [&] {
        std::vector<Step> path(std::size_t(n), Step::remove);
        path.insert(path.end(), std::size_t(m), Step::insert);
        return path;
    };
    // All one way: nothing to search (and a long insertion would otherwise use up the bound).
    if (n == 0 || m == 0)
        return wholesale();
    // At least |n - m| edits are needed: past the bound, the search would only use it up.
    if (std::abs(n - m) > maxEdits) {
        exact = false;
        return wholesale();
    }
    const qsizetype limit = std::min<qsizetype>(n + m, maxEdits);
    // v[k + limit + 1]: the furthest x reached on diagonal k = x - y.
    std::vector<qsizetype> v(std::size_t(2 * limit + 3), 0);
    const auto at = [&](qsizetype k) -> qsizetype& { return v[std::size_t(k + limit + 1)]; };
    // rounds[d * d + k + d]: the furthest x on diagonal k after round d (rounds of 2d + 1 each).
    std::vector<qint32> rounds;
    qsizetype last = 0;
    qint64 steps = 0;
    qsizetype endX = 0, endY = 0;
    bool reached = false;
    for (qsizetype d = 0; d <= limit && !reached; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x =
                (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            qsizetype y = x - k;
            const qsizetype snakeStart = x;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            steps += 1 + x - snakeStart;
            at(k) = x;
            if (x >= n && y >= m) {
                reached = true;
                endX = x;
                endY = y;
            }
        }
        rounds.insert(rounds.end(), v.begin() + (limit + 1 - d), v.begin() + (limit + 2 + d));
        last = d;
        if (!reached && (steps > maxSteps || d == limit))
            break;
    }
    if (!reached) {
        // The bound: walk back from the diagonal that got furthest, and let the rest be one change.
        exact = false;
        for (qsizetype k = -last; k <= last; k += 2) {
            const qsizetype x = rounds[std::size_t(last * last + k + last)];
            const qsizetype y = x - k;
            if (x <= n && y >= 0 && y <= m && x + y > endX + endY) {
                endX = x;
                endY = y;
            }
        }
    }

    std::vector<Step> path;
    path.reserve(std::size_t(n + m));
    path.insert(path.end(), std::size_t(m - endY), Step::insert);
    path.insert(path.end(), std::size_t(n - endX), Step::remove);
    qsizetype x = endX, y = endY;
    for (qsizetype d = last; d > 0; --d) {
        const auto before = [&](qsizetype k) -> qsizetype {
            return rounds[std::size_t((d - 1) * (d - 1) + k + d - 1)];
        };
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
        const qsizetype fromK = down ? k + 1 : k - 1;
        const qsizetype fromX = before(fromK);
        const qsizetype fromY = fromX - fromK;
        const qsizetype snakeX = down ? fromX : fromX + 1;
        path.insert(path.end(), std::size_t(x - snakeX), Step::keep);
        path.push_back(down ? Step::insert : Step::remove);
        x = fromX;
        y = fromY;
    }
    path.insert(path.end(), std::size_t(x), Step::keep);
    std::reverse(path.begin(), path.end());
    return path;
}

bool isBlank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

Result compare(const QString& original, const QString& rewrite) {
    QHash<QStringView, int> vocabulary;
    const Tokens a = tokenize(original, vocabulary);
    const Tokens b = tokenize(rewrite, vocabulary);
    const auto n = qsizetype(a.ids.size());
    const auto m = qsizetype(b.ids.size());

    // Most rewrites keep their beginning and their end: only the middle is searched.
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && a.ids[std::size_t(prefix)] == b.ids[std::size_t(prefix)])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix &&
           a.ids[std::size_t(n - 1 - suffix)] == b.ids[std::size_t(m - 1 - suffix)])
        ++suffix;

    Result result;
    result.rewriteWords = b.words;
    const std::vector<Step> path =
        shortestEdits(a.ids.data() + prefix, n - prefix - suffix, b.ids.data() + prefix,
                      m - prefix - suffix, result.exact);

    // Consecutive edits make one hunk. Words kept only as the spaces between two changes would
    // break one change into many small marks, so such a stretch joins the hunks on either side.
    qsizetype i = prefix, j = prefix;
    std::optional<Hunk> open;
    const auto close = [&] {
        if (open)
            result.hunks.push_back(*open);
        open.reset();
    };
    for (std::size_t s = 0; s < path.size();) {
        if (path[s] == Step::keep) {
            std::size_t run = s;
            while (run < path.size() && path[run] == Step::keep)
                ++run;
            const auto kept = qsizetype(run - s);
            const QStringView between =
                QStringView(rewrite).sliced(b.begin(j), b.begin(j + kept) - b.begin(j));
            if (!(open && run < path.size() && isBlank(between)))
                close();
            i += kept;
            j += kept;
            s = run;
            continue;
        }
        if (!open)
            open = Hunk{a.begin(i), 0, b.begin(j), 0};
        if (path[s] == Step::remove)
            ++i;
        else
            ++j;
        open->originalLength = a.begin(i) - open->originalStart;
        open->rewriteLength = b.begin(j) - open->rewriteStart;
        ++s;
    }
    close();
    return result;
}

} // namespace WordDiff
