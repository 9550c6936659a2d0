#pragma once
// The pasteboard a Services request brings with it: held in memory for the one request, starting
// with the text the requester sent as its only item.

#include "Platform/Pasteboard.h"

class ServicePasteboard final : public Pasteboard {
public:
    explicit ServicePasteboard(const QString& text);

    qsizetype itemCount() override { return qsizetype(items.size()); }
    QStringList types(qsizetype index) override;
    std::optional<QByteArray> data(qsizetype index, const QString& type) override;
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& newItems) override;
    qint64 changeCount() override { return changes; }
    std::optional<QString> string() override;
    void setString(const QString& text) override;

private:
    std::vector<PasteboardItem> items;
    qint64 changes = 0;
};
