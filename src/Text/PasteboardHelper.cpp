#include "Text/PasteboardHelper.h"

#include "Platform/Platform.h"

namespace PasteboardHelper {

std::optional<Snapshot> snapshot() {
    // Items whose types could none of them be read are kept, so the items keep their places.
    return Platform::pasteboard().contents();
}

void restore(const Snapshot& snapshot) {
    Pasteboard& pasteboard = Platform::pasteboard();
    pasteboard.clearContents();
    if (!snapshot.empty())
        pasteboard.writeItems(snapshot);
}

} // namespace PasteboardHelper
