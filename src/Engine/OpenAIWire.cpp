/*
 * Writes the chat request and sorts the lines of the event stream into events. decodeLine narrows
 * step by step, from line ending to field name to end marker to JSON, and a line that fails a step
 * becomes a `nothing` event, which the reader skips.
 */
#include "Engine/OpenAIWire.h"

#include "Engine/ModelList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace OpenAIWire {

// The order is system then prompt, the reverse of OllamaWire::encodeRequest. Both are strings, so
// a swap would still compile.
QByteArray encodeRequest(const QString& model, const QString& system, const QString& prompt) {
    const QJsonObject request{
        {"model", model},
        {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", system}},
                                QJsonObject{{"role", "user"}, {"content", prompt}}}},
        {"stream", true},
    };
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

Event decodeLine(QByteArrayView line) {
    if (line.endsWith('\r'))
        line.chop(1);
    static constexpr QByteArrayView dataField("data:");
    if (!line.startsWith(dataField))
        return {};
    QByteArrayView data = line.sliced(dataField.size());
    // The one space after the colon belongs to the field, not to its value.
    if (data.startsWith(' '))
        data = data.sliced(1);
    // Tested before parsing because "[DONE]" is not valid JSON and would otherwise be taken for
    // nothing. "data: [DONE]\r" loses its carriage return, field name and space, and matches.
    if (data.trimmed() == QByteArrayView("[DONE]"))
        return {Event::Kind::done, {}};

    // The reader only looks at the bytes, so the line is not copied.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(data.data(), data.size()));
    if (!document.isObject())
        return {};
    const QJsonObject chunk = document.object();
    // A null "error" is neither string nor object, so such a chunk is still read for its piece.
    const QJsonValue error = chunk.value(QLatin1String("error"));
    if (error.isString())
        return {Event::Kind::error, error.toString()};
    // A missing message gives an empty text, but the event is still an error.
    if (error.isObject())
        return {Event::Kind::error, error.toObject().value(QLatin1String("message")).toString()};

    // Missing steps yield empty or undefined values, so {"choices":[]} runs through the chain to
    // nothing without separate checks.
    const QJsonValue content = chunk.value(QLatin1String("choices"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QLatin1String("delta"))
                                   .toObject()
                                   .value(QLatin1String("content"));
    if (!content.isString())
        return {};
    return {Event::Kind::piece, content.toString()};
}

std::optional<QStringList> decodeModels(const QByteArray& body) {
    return ModelList::names(body, QLatin1String("data"), QLatin1String("id"));
}

} // namespace OpenAIWire
