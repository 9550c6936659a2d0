// A generate answer read in random pieces gives the snapshots and the end of the same body read one
// line at a time: only some snapshots may be skipped, since one read yields one snapshot.

#include "Engine/OllamaReplyReader.h"
#include "PiecewiseReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PiecewiseReading::check(data, size, [] { return std::make_unique<OllamaReplyReader>(); });
    return 0;
}
