// The output cleaner on any text: its result is trimmed and never longer than its input, and the
// snapshot cleaner, fed the text as a stream cut anywhere, agrees with it on every snapshot.

#include "Engine/OutputCleaner.h"
#include "Engine/SnapshotCleaner.h"
#include "FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text's own bytes also choose where the stream is cut.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = FuzzInput::utf16(bytes);

    const QString cleaned = OutputCleaner::clean(text);
    if (cleaned != cleaned.trimmed() || cleaned.size() > text.size())
        std::abort();

    SnapshotCleaner cleaner;
    for (const qsizetype end : FuzzInput::cuts(bytes, text.size())) {
        const QString snapshot = text.first(end);
        if (cleaner.clean(snapshot) != OutputCleaner::clean(snapshot))
            std::abort();
    }
    return 0;
}
