#pragma once
// Deep copies of the general clipboard, taken before the text machinery borrows it and written back
// afterwards, so that whatever the user had there (images, files, rich text) survives.

#include "Platform/Pasteboard.h"

#include <optional>
#include <vector>

namespace PasteboardHelper {

// Every item with every representation its owner serves, in the clipboard's order; the bytes
// are copied, so the snapshot outlives the clipboard's owner.
using Snapshot = std::vector<PasteboardItem>;

// The whole clipboard, or none when it could not all be read in time: a clipboard that cannot be
// copied must be left alone.
std::optional<Snapshot> snapshot();
// Clears the clipboard, whatever it holds now, and writes the snapshot's items back.
void restore(const Snapshot& snapshot);

} // namespace PasteboardHelper
