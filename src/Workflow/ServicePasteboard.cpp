#include "Workflow/ServicePasteboard.h"

namespace {
const QString plainText = QString::fromLatin1(Pasteboard::plainTextType);
} // namespace

ServicePasteboard::ServicePasteboard(const QString& text)
    : items{PasteboardItem{{{plainText, text.toUtf8()}}}} {}

QStringList ServicePasteboard::types(qsizetype index) {
    QStringList found;
    if (index >= 0 && index < itemCount())
        for (const PasteboardRepresentation& representation : items[index].representations)
            found << representation.type;
    return found;
}

std::optional<QByteArray> ServicePasteboard::data(qsizetype index, const QString& type) {
    if (index < 0 || index >= itemCount())
        return std::nullopt;
    for (const PasteboardRepresentation& representation : items[index].representations)
        if (representation.type == type)
            return representation.data;
    return std::nullopt;
}

void ServicePasteboard::clearContents() {
    items.clear();
    ++changes;
}

void ServicePasteboard::writeItems(const std::vector<PasteboardItem>& newItems) {
    items.insert(items.end(), newItems.begin(), newItems.end());
    ++changes;
}

std::optional<QString> ServicePasteboard::string() {
    const std::optional<QByteArray> bytes = data(0, plainText);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

void ServicePasteboard::setString(const QString& text) {
    writeItems({PasteboardItem{{{plainText, text.toUtf8()}}}});
}
