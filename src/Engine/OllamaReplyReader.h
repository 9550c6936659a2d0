#pragma once
// Reads the body of a streamed Ollama generate answer: one JSON chunk a line, each adding a piece
// of the rewrite, until one says it is done or reports an error. A body that ends before its
// "done" line ends the answer with cutOffMessage().

#include "Engine/StreamedReplyReader.h"

class OllamaReplyReader final : public StreamedReplyReader {
public:
    OllamaReplyReader();

    static QString replyTooLongMessage();
    static QString cutOffMessage();

private:
    // The carriage return of a CRLF terminator is JSON whitespace, so it needs no removing.
    bool handleRecord(QByteArrayView line) override;
    // Ollama always closes an answer with a "done" line, so a body that ends before it was cut
    // off: its text is not the whole rewrite.
    void endedWithoutClosingLine() override;
};
