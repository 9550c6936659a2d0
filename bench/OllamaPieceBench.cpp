// Cost of the whole per-piece path of a streamed Ollama reply: the answer's bytes read line by
// line, each piece appended, the trimmed snapshot taken and cleaned as the preview shows it. Beside
// it, the floor of any snapshot stream: one copy of the text so far per piece. Each case reports
// the peak resident memory of the process while it ran.

#include "BenchSupport.h"

#include "Engine/OllamaReplyReader.h"
#include "Engine/OutputCleaner.h"
#include "Engine/SnapshotCleaner.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace {

using BenchSupport::PeakMemory;

constexpr int pieceCount = 2500;
constexpr qsizetype replySize = 10 * 1024;
// What the engine reads at a time from a server that sends faster than it reads.
constexpr qsizetype burstReadSize = 64 * 1024;

// The pieces of a reply of about `replySize` UTF-16 units, cut the way a model's tokens are: a few
// characters each, mostly word fragments with their leading space.
QList<QString> pieces() {
    const QString prose = QStringLiteral(
        "Thanks for the quick turnaround on the release notes. I went through them this morning "
        "and they read well; the only change I would suggest is moving the migration steps up, "
        "since most people will look for those first.\nCould you also add a line about the new "
        "shortcut settings? Let me know if you would like me to draft it.\n\n");
    QString text;
    while (text.size() < replySize)
        text += prose;
    text.truncate(replySize);

    QList<QString> result;
    for (qsizetype i = 0; i < pieceCount; ++i) {
        const qsizetype from = i * replySize / pieceCount;
        result << text.mid(from, (i + 1) * replySize / pieceCount - from);
    }
    return result;
}

// The line an Ollama server sends for a piece, with the keys it adds around it.
QByteArray line(const QString& piece) {
    const QJsonObject chunk{{"model", "llama3.2"},
                            {"created_at", "2025-01-01T12:00:00.000000Z"},
                            {"response", piece},
                            {"done", false}};
    return QJsonDocument(chunk).toJson(QJsonDocument::Compact) + '\n';
}

QList<QByteArray> lines(const QList<QString>& pieces) {
    QList<QByteArray> result;
    for (const QString& piece : pieces)
        result << line(piece);
    return result;
}

// The same bytes cut into reads of `size`, as they come from a server that sends all at once.
QList<QByteArray> reads(const QList<QByteArray>& lines, qsizetype size) {
    const QByteArray body = lines.join();
    QList<QByteArray> result;
    for (qsizetype at = 0; at < body.size(); at += size)
        result << body.mid(at, size);
    return result;
}

// Reads the answer as the engine does, one read at a time, and cleans each snapshot with
// `Cleaner`, as the preview and `quillet polish` receive them.
template <typename Clean>
void readAndClean(benchmark::State& state, const QList<QByteArray>& answer, Clean clean) {
    const PeakMemory peak;
    for (auto _ : state) {
        OllamaReplyReader reader;
        auto cleaner = clean();
        for (const QByteArray& bytes : answer) {
            reader.read(bytes);
            if (auto snapshot = reader.takeSnapshot())
                benchmark::DoNotOptimize(cleaner(*snapshot));
        }
    }
    state.counters["peakMiB"] = PeakMemory::mebibytes();
}

auto snapshotCleaner() {
    return [cleaner = std::make_shared<SnapshotCleaner>()](const QString& snapshot) {
        return cleaner->clean(snapshot);
    };
}

auto plainCleaner() {
    return [](const QString& snapshot) { return OutputCleaner::clean(snapshot); };
}

void ollamaPiecePath(benchmark::State& state) {
    const QList<QByteArray> answer = lines(pieces());
    readAndClean(state, answer, snapshotCleaner);
    state.SetItemsProcessed(state.iterations() * answer.size());
}

// The same path with the plain cleaner, which cleans every snapshot from scratch.
void ollamaPiecePathPlainCleaner(benchmark::State& state) {
    const QList<QByteArray> answer = lines(pieces());
    readAndClean(state, answer, plainCleaner);
    state.SetItemsProcessed(state.iterations() * answer.size());
}

// 20,000 pieces (429 KiB of lines) sent at once.
void ollamaBurst(benchmark::State& state) {
    const QList<QByteArray> answer = reads(lines(QList<QString>(20000, "word ")), burstReadSize);
    readAndClean(state, answer, snapshotCleaner);
    state.SetItemsProcessed(state.iterations() * 20000);
}

// 4,000 stacked lead-ins, each one its own read, so every one is cleaned as a snapshot.
void ollamaStackedPreambles(benchmark::State& state) {
    QList<QByteArray> answer = lines(QList<QString>(4000, "here:"));
    answer << line(" The rewrite.");
    readAndClean(state, answer, snapshotCleaner);
    state.SetItemsProcessed(state.iterations() * answer.size());
}

void copyPerPiece(benchmark::State& state) {
    const QList<QString> reply = pieces();
    for (auto _ : state) {
        QString text;
        for (const QString& piece : reply) {
            text += piece;
            // A real copy: sharing the buffer would cost nothing.
            QString snapshot(text.constData(), text.size());
            benchmark::DoNotOptimize(snapshot.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * reply.size());
}

} // namespace

BENCHMARK(ollamaPiecePath)->Unit(benchmark::kMillisecond);
BENCHMARK(ollamaPiecePathPlainCleaner)->Unit(benchmark::kMillisecond);
BENCHMARK(copyPerPiece)->Unit(benchmark::kMillisecond);
BENCHMARK(ollamaBurst)->Unit(benchmark::kMillisecond);
BENCHMARK(ollamaStackedPreambles)->Unit(benchmark::kMillisecond);
