#pragma once
// Reads the server-sent events of a streamed chat completion: each data line adds a piece of the
// rewrite, "[DONE]" ends it, an error object ends it with the server's message.

#include "Engine/StreamedReplyReader.h"

class OpenAIReplyReader final : public StreamedReplyReader {
public:
    // `server` is "host:port", named in the errors; `model` is the one asked for.
    OpenAIReplyReader(QString server, QString model);

    static QString replyTooLongMessage(const QString& server);
    static QString modelMissingMessage(const QString& model);

private:
    bool handleRecord(QByteArrayView line) override;

    QString server;
    QString model;
};
