#include "Core/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <QtGlobal>

#include <memory>

namespace {

// Points this thread's character iterator at a text for the length of one call, reading the
// QString's UTF-16 in place. Iterators are costly to create and may not be shared between threads,
// so each thread keeps one.
class ClusterScan {
public:
    explicit ClusterScan(QStringView text) : iterator(threadIterator()) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&utext, text.utf16(), text.size(), &status);
        iterator.setText(&utext, status);
    }
    ~ClusterScan() { utext_close(&utext); }
    ClusterScan(const ClusterScan&) = delete;
    ClusterScan& operator=(const ClusterScan&) = delete;

    icu::BreakIterator& iterator;

private:
    static icu::BreakIterator& threadIterator() {
        thread_local const std::unique_ptr<icu::BreakIterator> instance = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> created(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status) || !created)
                qFatal("ICU character break iterator unavailable: %s", u_errorName(status));
            return created;
        }();
        return *instance;
    }

    UText utext = UTEXT_INITIALIZER;
};

} // namespace

namespace Graphemes {

qsizetype count(const QString& text) {
    if (text.isEmpty())
        return 0;
    ClusterScan scan(text);
    scan.iterator.first();
    qsizetype clusters = 0;
    while (scan.iterator.next() != icu::BreakIterator::DONE)
        ++clusters;
    return clusters;
}

bool countExceeds(QStringView text, qsizetype limit) {
    // A cluster is one code unit at least.
    if (text.size() <= limit)
        return false;
    ClusterScan scan(text);
    scan.iterator.first();
    for (qsizetype clusters = 0; scan.iterator.next() != icu::BreakIterator::DONE;) {
        if (++clusters > limit)
            return true;
    }
    return false;
}

QString prefix(const QString& text, qsizetype utf16Length) {
    if (text.size() <= utf16Length)
        return text;
    if (utf16Length <= 0)
        return {};
    ClusterScan scan(text);
    // From a boundary before the length (the iterator may round an offset inside a surrogate pair
    // down first), forward over every cluster that still fits.
    int32_t end = scan.iterator.preceding(int32_t(utf16Length));
    if (end == icu::BreakIterator::DONE)
        end = scan.iterator.first();
    for (int32_t next;
         (next = scan.iterator.next()) != icu::BreakIterator::DONE && next <= utf16Length;)
        end = next;
    return text.first(end);
}

bool isBoundary(const QString& text, qsizetype utf16Offset) {
    if (utf16Offset < 0 || utf16Offset > text.size())
        return false;
    if (utf16Offset == 0 || utf16Offset == text.size())
        return true;
    ClusterScan scan(text);
    return scan.iterator.isBoundary(int32_t(utf16Offset));
}

void forEach(const QString& text, const std::function<void(QStringView)>& visit) {
    if (text.isEmpty())
        return;
    ClusterScan scan(text);
    qsizetype start = scan.iterator.first();
    for (qsizetype end; (end = scan.iterator.next()) != icu::BreakIterator::DONE; start = end)
        visit(QStringView(text).sliced(start, end - start));
}

QString first(const QString& text) {
    if (text.isEmpty())
        return {};
    ClusterScan scan(text);
    scan.iterator.first();
    return text.first(scan.iterator.next());
}

QString last(const QString& text) {
    if (text.isEmpty())
        return {};
    ClusterScan scan(text);
    scan.iterator.last();
    return text.sliced(scan.iterator.previous());
}

} // namespace Graphemes
