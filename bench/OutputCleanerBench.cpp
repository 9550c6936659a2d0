// Cost of cleaning one whole reply, as the preview does for every streamed element.

#include "Engine/OutputCleaner.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// An acknowledgement with a lead-in, then quoted prose in paragraphs, about `size` UTF-16 units.
QString reply(qsizetype size) {
    const QString paragraph = QStringLiteral(
        "Thanks for the quick turnaround on the release notes. I went through them this morning "
        "and they read well; the only change I'd suggest is moving the migration steps up, since "
        "most people will look for those first.\nCould you also add a line about the new "
        "shortcut settings? Let me know if you'd like me to draft it.\n\n");
    QString text = QStringLiteral("Sure! Here's the polished version:\n\n\"");
    while (text.size() < size)
        text += paragraph;
    text.truncate(size - 1);
    return text + u'"';
}

void cleanReply(benchmark::State& state) {
    const QString text = reply(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(OutputCleaner::clean(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(char16_t)));
}

} // namespace

BENCHMARK(cleanReply)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10);
