#include "Text/PasteboardHelper.h"

#include "Platform/Platform.h"

namespace PasteboardHelper {

Snapshot snapshot() {
    Pasteboard& pasteboard = Platform::pasteboard();
    Snapshot items;
    for (qsizetype index = 0, count = pasteboard.itemCount(); index < count; ++index) {
        PasteboardItem copy;
        for (const QString& type : pasteboard.types(index))
            if (auto data = pasteboard.data(index, type))
                copy.representations.push_back({type, std::move(*data)});
        // Kept even when nothing could be read, so the items keep their places.
        items.push_back(std::move(copy));
    }
    return items;
}

void restore(const Snapshot& snapshot) {
    Pasteboard& pasteboard = Platform::pasteboard();
    pasteboard.clearContents();
    if (!snapshot.empty())
        pasteboard.writeItems(snapshot);
}

} // namespace PasteboardHelper
