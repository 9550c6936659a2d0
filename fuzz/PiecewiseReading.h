#pragma once
// The property both streamed-answer harnesses check: an answer read in random pieces gives the
// snapshots and the end of the same body read one line at a time; only some snapshots may be
// skipped, since one read yields one snapshot.

#include "Core/Error.h"
#include "Engine/StreamedReplyReader.h"
#include "FuzzInput.h"

#include <QStringList>

#include <cstdlib>
#include <functional>
#include <memory>

namespace PiecewiseReading {

struct Reading {
    QStringList snapshots;
    std::optional<QString> end; // the description of the error, or empty for a normal end
};

template <typename Pieces> Reading read(StreamedReplyReader& reader, const Pieces& pieces) {
    Reading reading;
    for (const QByteArrayView piece : pieces) {
        reader.read(piece);
        if (auto snapshot = reader.takeSnapshot())
            reading.snapshots << *snapshot;
    }
    reader.endOfBody();
    if (auto snapshot = reader.takeSnapshot())
        reading.snapshots << *snapshot;
    if (const auto& end = reader.end())
        reading.end = *end ? (*end)->description() : QString();
    return reading;
}

// Aborts when the fuzzer's input, read by fresh readers from `makeReader`, breaks the property.
inline void check(const std::uint8_t* data, std::size_t size,
                  const std::function<std::unique_ptr<StreamedReplyReader>()>& makeReader) {
    const auto [body, cutBytes] = FuzzInput::split(data, size);

    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < body.size();) {
        const qsizetype newline = body.indexOf('\n', start);
        const qsizetype end = newline < 0 ? body.size() : newline + 1;
        lines << body.sliced(start, end - start);
        start = end;
    }
    QList<QByteArrayView> pieces;
    qsizetype from = 0;
    for (const qsizetype to : FuzzInput::cuts(cutBytes, body.size())) {
        pieces << body.sliced(from, to - from);
        from = to;
    }

    const Reading byLine = read(*makeReader(), lines);
    const Reading byPiece = read(*makeReader(), pieces);
    if (!byLine.end || byPiece.end != byLine.end)
        std::abort();
    if (byPiece.snapshots.isEmpty() != byLine.snapshots.isEmpty() ||
        (!byLine.snapshots.isEmpty() && byPiece.snapshots.last() != byLine.snapshots.last()))
        std::abort();
    qsizetype next = 0;
    for (const QString& snapshot : byPiece.snapshots) {
        while (next < byLine.snapshots.size() && byLine.snapshots[next] != snapshot)
            ++next;
        if (next++ == byLine.snapshots.size())
            std::abort();
    }
}

} // namespace PiecewiseReading
