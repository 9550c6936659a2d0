/*
 * Builds one fixed clipboard for both functions: put() places it and marks one type of the first
 * item unreadable, and readable() gives the same items without that type.
 */
#include "support/RichClipboard.h"

#include "Platform/Simulated/SimulatedPasteboard.h"

namespace {

const QString promised = QStringLiteral("com.example.promised");

std::vector<PasteboardItem> items() {
    // The length is given because the data holds zero bytes; without it the array would end after
    // 8 bytes.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    return {
        {{{QStringLiteral("public.utf8-plain-text"), QByteArrayLiteral("caf\xc3\xa9")},
          {QStringLiteral("public.rtf"), QByteArrayLiteral("{\\rtf1 caf\\'e9}")},
          {promised, QByteArrayLiteral("never delivered")},
          {QStringLiteral("public.png"), png}}},
        {{{QStringLiteral("public.file-url"), QByteArrayLiteral("file:///tmp/a%20b.txt")}}},
    };
}

} // namespace

namespace RichClipboard {

void put(SimulatedPasteboard& pasteboard) {
    pasteboard.setItems(items());
    pasteboard.markUnreadable(0, promised);
}

std::vector<PasteboardItem> readable() {
    auto result = items();
    std::erase_if(result[0].representations, [](const auto& r) { return r.type == promised; });
    return result;
}

} // namespace RichClipboard
