// One line of a generate answer, whatever it holds: decoding never fails other than by answering
// no chunk, and a piece it decodes survives being written out and read back.

#include "Engine/OllamaWire.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView line(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto chunk = OllamaWire::decodeChunk(line);
    if (!chunk)
        return 0;
    const QByteArray written =
        QJsonDocument(QJsonObject{{"response", chunk->response}, {"done", chunk->done}})
            .toJson(QJsonDocument::Compact);
    const auto reread = OllamaWire::decodeChunk(written);
    if (!reread || reread->response != chunk->response || reread->done != chunk->done)
        std::abort();
    return 0;
}
