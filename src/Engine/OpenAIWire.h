#pragma once
// The records exchanged with a server that speaks the OpenAI-compatible chat API: the body of a
// streamed chat completion, one line of its server-sent events, and the list of its models.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace OpenAIWire {

// The JSON body of a streamed chat completion: the instructions as the system message and the
// prompt as the user message.
QByteArray encodeRequest(const QString& model, const QString& system, const QString& prompt);

// What one line of the event stream says.
struct Event {
    enum class Kind {
        nothing, // an empty line, a comment, a field other than data, or data that is no chunk
        piece,   // the next piece of the rewrite (possibly empty)
        done,    // the "[DONE]" that ends the stream
        error,   // the server's report that it cannot go on, with its message
    };
    Kind kind = Kind::nothing;
    QString text;

    bool operator==(const Event&) const = default;
};

// Decodes one line without its line feed; a carriage return before it is dropped. A data line
// holds a JSON object: an "error" (an object with a "message", or a string) ends the stream, else
// the string at choices[0].delta.content is the piece. Anything else is nothing.
Event decodeLine(QByteArrayView line);

// The model ids of a models answer: an object whose "data" is an array; an entry without a string
// "id" is left out.
std::optional<QStringList> decodeModels(const QByteArray& body);

} // namespace OpenAIWire
