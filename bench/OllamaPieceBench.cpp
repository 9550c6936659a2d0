// Cost of the whole per-piece path of a streamed Ollama reply: each line decoded, its piece
// appended, the text trimmed into the snapshot the consumer receives and cleaned as the preview
// shows it. Beside it, the floor of any snapshot stream: one copy of the text so far per piece.

#include "Engine/OllamaWire.h"
#include "Engine/OutputCleaner.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace {

constexpr int pieceCount = 2500;
constexpr qsizetype replySize = 10 * 1024;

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

// The lines an Ollama server sends for those pieces, with the keys it adds around the piece.
QList<QByteArray> lines(const QList<QString>& pieces) {
    QList<QByteArray> result;
    for (const QString& piece : pieces) {
        const QJsonObject chunk{{"model", "llama3.2"},
                                {"created_at", "2025-01-01T12:00:00.000000Z"},
                                {"response", piece},
                                {"done", false}};
        result << QJsonDocument(chunk).toJson(QJsonDocument::Compact);
    }
    return result;
}

void ollamaPiecePath(benchmark::State& state) {
    const QList<QByteArray> reply = lines(pieces());
    for (auto _ : state) {
        QString text;
        for (const QByteArray& line : reply) {
            const auto chunk = OllamaWire::decodeChunk(line);
            text += chunk->response;
            const QString snapshot = text.trimmed();
            benchmark::DoNotOptimize(OutputCleaner::clean(snapshot));
        }
    }
    state.SetItemsProcessed(state.iterations() * reply.size());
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
BENCHMARK(copyPerPiece)->Unit(benchmark::kMillisecond);
