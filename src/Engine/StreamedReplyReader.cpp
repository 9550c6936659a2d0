/*
 * Cuts the arriving bytes into lines, passes them to the subclass's handleRecord and gathers the
 * text it appends until an ending is set. Bytes go through read, with endOfBody after the last of
 * them; takeSnapshot can fetch the growing text in between.
 */
#include "Engine/StreamedReplyReader.h"

#include "Engine/PolishEngine.h"

StreamedReplyReader::StreamedReplyReader(QString tooLongMessage)
    : tooLong(std::move(tooLongMessage)) {}

void StreamedReplyReader::read(QByteArrayView bytes) {
    if (ending)
        return;
    pending += bytes;
    qsizetype lineStart = 0;
    // scanFrom skips bytes already searched: with "ab" pending, a read of "c\nd" searches from 2,
    // finds the feed at 3, handles "abc" and keeps "d".
    for (qsizetype end; (end = pending.indexOf('\n', scanFrom)) >= 0;) {
        const QByteArrayView line = QByteArrayView(pending).sliced(lineStart, end - lineStart);
        lineStart = scanFrom = end + 1;
        if (!handleLine(line))
            return;
    }
    pending.remove(0, lineStart);
    scanFrom = pending.size();
    if (pending.size() > longestLine)
        endWith(EngineError::unavailable(tooLong));
}

void StreamedReplyReader::endOfBody() {
    // A false result means the last line set the ending itself, which the fallback below must not
    // replace.
    if (ending || (!pending.isEmpty() && !handleLine(pending)))
        return;
    endedWithoutClosingLine();
}

std::optional<QString> StreamedReplyReader::takeSnapshot() {
    if (!std::exchange(unpublished, false))
        return std::nullopt;
    return text.trimmed();
}

bool StreamedReplyReader::handleLine(QByteArrayView line) {
    if (line.size() > longestLine) {
        endWith(EngineError::unavailable(tooLong));
        return false;
    }
    return handleRecord(line);
}

bool StreamedReplyReader::append(const QString& piece) {
    if (piece.isEmpty())
        return true;
    if (text.size() + piece.size() > longestRewrite) {
        endWith(EngineError::unavailable(tooLong));
        return false;
    }
    text += piece;
    unpublished = true;
    return true;
}

void StreamedReplyReader::finish() {
    endWith(QStringView(text).trimmed().isEmpty() ? EngineError::empty() : nullptr);
}
