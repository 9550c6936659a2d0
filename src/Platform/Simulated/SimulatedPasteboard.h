#pragma once
// The simulated clipboard: several items of several types, some of which the owner cannot
// provide, and a change count that grows with every change, whoever makes it.

#include "Platform/Pasteboard.h"

#include <set>
#include <utility>

class SimulatedPasteboard final : public Pasteboard {
public:
    qsizetype itemCount() override;
    QStringList types(qsizetype index) override;
    std::optional<QByteArray> data(qsizetype index, const QString& type) override;
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
    qint64 changeCount() override { return changes; }
    std::optional<QString> string() override;
    void setString(const QString& text) override;

    // Control: replaces the contents, as another application copying would.
    void setItems(std::vector<PasteboardItem> items);
    // Control: item `index` still lists `type`, but its bytes cannot be read.
    void markUnreadable(qsizetype index, const QString& type);

    // Inspection: the contents as they are now, unreadable representations included.
    const std::vector<PasteboardItem>& items() const { return held; }

private:
    const PasteboardRepresentation* find(qsizetype index, const QString& type) const;

    std::vector<PasteboardItem> held;
    std::set<std::pair<qsizetype, QString>> unreadable;
    qint64 changes = 0;
};
