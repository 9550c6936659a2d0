#pragma once
// A clipboard as a user leaves it: two items of several types, one type of which its owner can no
// longer provide, for tests that check the clipboard comes back as it was.

#include "Platform/Pasteboard.h"

#include <vector>

class SimulatedPasteboard;

namespace RichClipboard {

// Puts the clipboard on `pasteboard`.
void put(SimulatedPasteboard& pasteboard);
// What a faithful copy holds: everything but the unreadable representation.
std::vector<PasteboardItem> readable();

} // namespace RichClipboard
