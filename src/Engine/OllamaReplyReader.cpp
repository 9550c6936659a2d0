#include "Engine/OllamaReplyReader.h"

#include "Engine/OllamaWire.h"
#include "Engine/PolishEngine.h"

QString OllamaReplyReader::replyTooLongMessage() {
    return QStringLiteral("The reply from Ollama was too long.");
}

QString OllamaReplyReader::cutOffMessage() {
    return QStringLiteral("The reply from Ollama ended before it was complete.");
}

void OllamaReplyReader::read(QByteArrayView bytes) {
    if (ending)
        return;
    pending += bytes;
    qsizetype lineStart = 0;
    for (qsizetype end; (end = pending.indexOf('\n', scanFrom)) >= 0;) {
        const QByteArrayView line = QByteArrayView(pending).sliced(lineStart, end - lineStart);
        lineStart = scanFrom = end + 1;
        if (!handleLine(line))
            return;
    }
    pending.remove(0, lineStart);
    scanFrom = pending.size();
    if (pending.size() > longestLine)
        endWith(EngineError::unavailable(replyTooLongMessage()));
}

// Ollama always closes an answer with a "done" line, so a body that ends before it was cut off:
// its text is not the whole rewrite.
void OllamaReplyReader::endOfBody() {
    if (ending || (!pending.isEmpty() && !handleLine(pending)))
        return;
    endWith(EngineError::unavailable(cutOffMessage()));
}

std::optional<QString> OllamaReplyReader::takeSnapshot() {
    if (!std::exchange(unpublished, false))
        return std::nullopt;
    return text.trimmed();
}

// The carriage return of a CRLF terminator is JSON whitespace, so it needs no removing.
bool OllamaReplyReader::handleLine(QByteArrayView line) {
    if (line.size() > longestLine) {
        endWith(EngineError::unavailable(replyTooLongMessage()));
        return false;
    }
    const auto chunk = OllamaWire::decodeChunk(line);
    if (!chunk)
        return true;
    if (chunk->error) {
        endWith(EngineError::unavailable(
            QStringLiteral("Ollama reported an error: \"%1\"").arg(*chunk->error)));
        return false;
    }
    if (!chunk->response.isEmpty()) {
        if (text.size() + chunk->response.size() > longestRewrite) {
            endWith(EngineError::unavailable(replyTooLongMessage()));
            return false;
        }
        text += chunk->response;
        unpublished = true;
    }
    if (chunk->done) {
        finish();
        return false;
    }
    return true;
}

void OllamaReplyReader::finish() {
    endWith(QStringView(text).trimmed().isEmpty() ? EngineError::empty() : nullptr);
}
