#pragma once
// Reads the body of a streamed Ollama generate answer: one JSON chunk a line, each adding a piece
// of the rewrite, until one says it is done or reports an error.

#include "Engine/StreamedReplyReader.h"

class OllamaReplyReader final : public StreamedReplyReader {
public:
    OllamaReplyReader();

    static QString replyTooLongMessage();

private:
    // The carriage return of a CRLF terminator is JSON whitespace, so it needs no removing.
    bool handleRecord(QByteArrayView line) override;
};
