#pragma once
// Deep copies of the general clipboard, taken before the text machinery borrows it and written back
// afterwards, so that whatever the user had there (images, files, rich text) survives.

#include "Platform/Pasteboard.h"

#include <vector>

namespace PasteboardHelper {

// Every item with every representation that could be read, in the clipboard's order; the bytes
// are copied, so the snapshot outlives the clipboard's owner.
using Snapshot = std::vector<PasteboardItem>;

Snapshot snapshot();
// Clears the clipboard, whatever it holds now, and writes the snapshot's items back.
void restore(const Snapshot& snapshot);

} // namespace PasteboardHelper
