// The word diff the preview shows: two 10 KB texts, one a light rewrite of the other (a word in
// twenty changed), and two unrelated ones, which reach the search's bound.

#include "Overlay/WordDiff.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

QStringList prose(qsizetype size, quint32 seed) {
    static const QStringList vocabulary = {"thanks",  "for",     "the",   "quick",   "turnaround",
                                           "on",      "release", "notes", "I",       "went",
                                           "through", "them",    "this",  "morning", "and",
                                           "they",    "read",    "well,", "only",    "change."};
    QRandomGenerator random(seed);
    QStringList words;
    qsizetype length = 0;
    while (length < size) {
        words << vocabulary[random.bounded(vocabulary.size())];
        length += words.back().size() + 1;
    }
    return words;
}

void wordDiff(benchmark::State& state) {
    const QStringList original = prose(10 * 1024, 1);
    QStringList rewrite = state.range(0) ? original : prose(10 * 1024, 2);
    if (state.range(0))
        for (qsizetype i = 7; i < rewrite.size(); i += 20)
            rewrite[i] = "changed";
    const QString a = original.join(' '), b = rewrite.join(' ');
    for (auto _ : state)
        benchmark::DoNotOptimize(WordDiff::compare(a, b));
}

} // namespace

// range(0): 1 for a light rewrite, 0 for an unrelated text.
BENCHMARK(wordDiff)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
