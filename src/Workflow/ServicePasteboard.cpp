/*
 * Keeps one request's items in memory, counting each clear and write; the text given at
 * construction counts as no change.
 */
#include "Workflow/ServicePasteboard.h"

namespace {
const QString plainText = QString::fromLatin1(Pasteboard::plainTextType);
} // namespace

ServicePasteboard::ServicePasteboard(const QString& text)
    : items{PasteboardItem{{{plainText, text.toUtf8()}}}} {}

void ServicePasteboard::clearContents() {
    items.clear();
    ++changes;
}

void ServicePasteboard::writeItems(const std::vector<PasteboardItem>& newItems) {
    items.insert(items.end(), newItems.begin(), newItems.end());
    ++changes;
}

std::optional<QString> ServicePasteboard::string() {
    // Only the front item is searched, so text appended behind an existing item is not what a
    // reader gets.
    if (!items.empty())
        for (const PasteboardRepresentation& representation : items.front().representations)
            if (representation.type == plainText)
                return QString::fromUtf8(representation.data);
    return std::nullopt;
}

void ServicePasteboard::setString(const QString& text) {
    writeItems({PasteboardItem{{{plainText, text.toUtf8()}}}});
}

void ServicePasteboard::lend(const QString& text, std::vector<PasteboardItem>) {
    // Cleared first because setString appends; one loan therefore raises the change count by two.
    clearContents();
    setString(text);
}
