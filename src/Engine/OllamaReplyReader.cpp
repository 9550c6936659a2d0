#include "Engine/OllamaReplyReader.h"

#include "Engine/OllamaWire.h"
#include "Engine/PolishEngine.h"

OllamaReplyReader::OllamaReplyReader() : StreamedReplyReader(replyTooLongMessage()) {}

QString OllamaReplyReader::replyTooLongMessage() {
    return QStringLiteral("The reply from Ollama was too long.");
}

bool OllamaReplyReader::handleRecord(QByteArrayView line) {
    const auto chunk = OllamaWire::decodeChunk(line);
    if (!chunk)
        return true;
    if (chunk->error) {
        endWith(EngineError::unavailable(
            QStringLiteral("Ollama reported an error: \"%1\"").arg(*chunk->error)));
        return false;
    }
    if (!append(chunk->response))
        return false;
    if (chunk->done) {
        finish();
        return false;
    }
    return true;
}
