#pragma once
// The pasteboard a Services request brings with it: held in memory for the one request, starting
// with the text the requester sent as its only item.

#include "Platform/Pasteboard.h"

class ServicePasteboard final : public Pasteboard {
public:
    explicit ServicePasteboard(const QString& text);

    std::optional<std::vector<PasteboardItem>> contents() override { return items; }
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& newItems) override;
    qint64 changeCount() override { return changes; }
    std::optional<QString> string() override;
    void setString(const QString& text) override;
    // Nobody else reads it: a loan is simply its text.
    void lend(const QString& text, std::vector<PasteboardItem> owed) override;
    std::optional<double> lastLoanRead() override { return std::nullopt; }
    std::optional<qint64> ownerProcessId() override { return std::nullopt; }

private:
    std::vector<PasteboardItem> items;
    qint64 changes = 0;
};
