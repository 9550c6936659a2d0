#include "Platform/Simulated/SimulatedPasteboard.h"

qsizetype SimulatedPasteboard::itemCount() {
    return qsizetype(held.size());
}

QStringList SimulatedPasteboard::types(qsizetype index) {
    QStringList result;
    if (index >= 0 && index < itemCount())
        for (const auto& representation : held[std::size_t(index)].representations)
            result.append(representation.type);
    return result;
}

std::optional<QByteArray> SimulatedPasteboard::data(qsizetype index, const QString& type) {
    const auto* representation = find(index, type);
    if (!representation || unreadable.contains({index, type}))
        return std::nullopt;
    return representation->data;
}

void SimulatedPasteboard::clearContents() {
    setItems({});
}

void SimulatedPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    held.insert(held.end(), items.begin(), items.end());
    ++changes;
}

std::optional<QString> SimulatedPasteboard::string() {
    const auto bytes = data(0, QString::fromLatin1(plainTextType));
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

void SimulatedPasteboard::setString(const QString& text) {
    if (held.empty())
        held.emplace_back();
    auto& representations = held.front().representations;
    std::erase_if(representations, [](const auto& r) { return r.type == plainTextType; });
    representations.push_back({QString::fromLatin1(plainTextType), text.toUtf8()});
    unreadable.erase({0, QString::fromLatin1(plainTextType)});
    ++changes;
}

void SimulatedPasteboard::setItems(std::vector<PasteboardItem> items) {
    held = std::move(items);
    unreadable.clear();
    ++changes;
}

void SimulatedPasteboard::markUnreadable(qsizetype index, const QString& type) {
    unreadable.insert({index, type});
}

const PasteboardRepresentation* SimulatedPasteboard::find(qsizetype index,
                                                          const QString& type) const {
    if (index < 0 || index >= qsizetype(held.size()))
        return nullptr;
    for (const auto& representation : held[std::size_t(index)].representations)
        if (representation.type == type)
            return &representation;
    return nullptr;
}
