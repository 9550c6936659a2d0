/*
 * Turns each decoded line of an Ollama answer into appended text or an end of the answer, where a
 * false return from handleRecord means that no further line is wanted.
 */
#include "Engine/OllamaReplyReader.h"

#include "Engine/OllamaWire.h"
#include "Engine/PolishEngine.h"

OllamaReplyReader::OllamaReplyReader() : StreamedReplyReader(replyTooLongMessage()) {}

QString OllamaReplyReader::replyTooLongMessage() {
    return QStringLiteral("The reply from Ollama was too long.");
}

QString OllamaReplyReader::cutOffMessage() {
    return QStringLiteral("The reply from Ollama ended before it was complete.");
}

void OllamaReplyReader::endedWithoutClosingLine() {
    endWith(EngineError::unavailable(cutOffMessage()));
}

bool OllamaReplyReader::handleRecord(QByteArrayView line) {
    const auto chunk = OllamaWire::decodeChunk(line);
    // A line that does not decode is skipped, and reading goes on.
    if (!chunk)
        return true;
    // Tested before the text, so a piece in the same line as an error is not appended.
    if (chunk->error) {
        endWith(EngineError::unavailable(
            QStringLiteral("Ollama reported an error: \"%1\"").arg(*chunk->error)));
        return false;
    }
    if (!append(chunk->response))
        return false;
    // Looked at after append, so text on the closing line still counts.
    if (chunk->done) {
        finish();
        return false;
    }
    return true;
}
