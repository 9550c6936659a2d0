/*
 * Maps each decoded event to an action on the answer: skip it, append its text, finish, or end
 * with an error that names the server or the model.
 */
#include "Engine/OpenAIReplyReader.h"

#include "Engine/OpenAIWire.h"
#include "Engine/PolishEngine.h"

// The base class is initialised before the members, so the message is built from `server` before
// it is moved away.
OpenAIReplyReader::OpenAIReplyReader(QString server, QString model)
    : StreamedReplyReader(replyTooLongMessage(server)), server(std::move(server)),
      model(std::move(model)) {}

QString OpenAIReplyReader::replyTooLongMessage(const QString& server) {
    return QStringLiteral("The reply from the server at %1 was too long.").arg(server);
}

QString OpenAIReplyReader::modelMissingMessage(const QString& model) {
    return QStringLiteral("The model %1 is not on the server.").arg(model);
}

bool OpenAIReplyReader::handleRecord(QByteArrayView line) {
    const OpenAIWire::Event event = OpenAIWire::decodeLine(line);
    switch (event.kind) {
    case OpenAIWire::Event::Kind::nothing:
        return true;
    case OpenAIWire::Event::Kind::piece:
        return append(event.text);
    case OpenAIWire::Event::Kind::done:
        finish();
        return false;
    // A string contains the empty string, so without the isEmpty test an unnamed model would match
    // every message. With model "m1", "m1 not found" becomes modelMissingMessage.
    case OpenAIWire::Event::Kind::error:
        // Servers that load models on demand report a missing one this way, naming it.
        endWith(EngineError::unavailable(
            !model.isEmpty() && event.text.contains(model)
                ? modelMissingMessage(model)
                : QStringLiteral("The server at %1 reported an error: \"%2\"")
                      .arg(server, event.text)));
        return false;
    }
    Q_UNREACHABLE();
}
