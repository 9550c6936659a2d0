// The server-sent events of a chat completion read in random pieces give the snapshots and the end
// of the same body read one line at a time: only some snapshots may be skipped, since one read
// yields one snapshot. The model's name is "qwen", so an error naming it is reachable.

#include "Engine/OpenAIReplyReader.h"
#include "PiecewiseReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PiecewiseReading::check(data, size, [] {
        return std::make_unique<OpenAIReplyReader>(QStringLiteral("127.0.0.1:8080"),
                                                   QStringLiteral("qwen"));
    });
    return 0;
}
