/*
 * Builds the JSON of a generate request and reads back the server's answers. Decoding is strict
 * about types but lenient about missing keys: a chunk starts with default values, and each key
 * found with the right type overwrites its own.
 */
#include "Engine/OllamaWire.h"

#include "Engine/ModelList.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A null value reads like an absent key.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}
} // namespace

namespace OllamaWire {

QByteArray encodeRequest(const QString& model, const QString& prompt, const QString& system) {
    const QJsonObject request{
        {"model", model},
        {"prompt", prompt},
        {"system", system},
        {"stream", true},
    };
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

std::optional<GenerateChunk> decodeChunk(QByteArrayView line) {
    // The reader only looks at the bytes, so the line is not copied.
    const auto bytes = QByteArray::fromRawData(line.data(), line.size());
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Malformed JSON gives a null document, so this one test turns away both a parse failure and a
    // top-level array.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    GenerateChunk chunk;
    // {"response":"Hi"} gives the piece "Hi" with done false, while {"response":5} makes the whole
    // line no chunk.
    const QJsonValue response = object.value(QLatin1String("response"));
    if (response.isString())
        chunk.response = response.toString();
    else if (!isAbsent(response))
        return std::nullopt;

    const QJsonValue done = object.value(QLatin1String("done"));
    if (done.isBool())
        chunk.done = done.toBool();
    else if (!isAbsent(done))
        return std::nullopt;

    // An empty string still sets the optional, and the reply reader tests only whether it holds a
    // value, so "error":"" ends the answer too.
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isString())
        chunk.error = error.toString();
    else if (!isAbsent(error))
        return std::nullopt;
    return chunk;
}

std::optional<QStringList> decodeModels(const QByteArray& body) {
    return ModelList::names(body, QLatin1String("models"), QLatin1String("name"));
}

} // namespace OllamaWire
