#pragma once
// The records exchanged with an Ollama server: the body of a generate request and one line of its
// streamed answer, and the list of its models.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace OllamaWire {

// One line of a generate answer. Absent keys read as an empty piece and not done.
struct GenerateChunk {
    QString response;
    bool done = false;
    // The server's report that it cannot go on, which ends the answer.
    std::optional<QString> error;
};

// The JSON body of a streamed generate request: exactly model, prompt, system and stream.
QByteArray encodeRequest(const QString& model, const QString& prompt, const QString& system);

// Decodes one line, without its terminator. A chunk is a JSON object whose "response" and "error",
// where present, are strings and whose "done" is a boolean (null reads as absent); anything else is
// no chunk. Invalid UTF-8 is no chunk either: the JSON reader rejects it.
std::optional<GenerateChunk> decodeChunk(QByteArrayView line);

// The model names of a tags answer: an object whose "models" is an array; an entry without a
// string "name" is left out.
std::optional<QStringList> decodeModels(const QByteArray& body);

} // namespace OllamaWire
