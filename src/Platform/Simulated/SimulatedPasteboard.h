#pragma once
// The simulated clipboard: several items of several types, some of which the owner cannot
// provide, an owner that may answer slowly or never, the text lent for a paste and when another
// application read it, a change count that grows with every change, whoever makes it, and a
// desktop that may keep Quillet's writes from it.

#include "Platform/Pasteboard.h"

#include <set>
#include <utility>

class SimulatedPasteboard final : public Pasteboard {
public:
    std::optional<std::vector<PasteboardItem>> contents() override;
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
    qint64 changeCount() override { return changes; }
    std::optional<QString> string() override;
    void setString(const QString& text) override;
    void lend(const QString& text, std::vector<PasteboardItem> owed) override;
    std::optional<double> lastLoanRead() override;
    std::optional<qint64> ownerProcessId() override { return owner; }
    bool reachable() override { return access != Access::unreachable; }

    // How much of it Quillet's writes reach: all, none without a word (a compositor refusing a
    // client that has no focus), or none and it says so.
    enum class Access { full, dropsWrites, unreachable };
    // Control: limits Quillet's writes from now on; the controls here still change it.
    void limitAccess(Access limit) { access = limit; }

    // Control: replaces the contents, as application `ownerProcess` copying would.
    void setItems(std::vector<PasteboardItem> items,
                  std::optional<qint64> ownerProcess = std::nullopt);
    // Control: item `index` still lists `type`, but its owner refuses its bytes.
    void markUnreadable(qsizetype index, const QString& type);
    // Control: the owner takes `seconds` of virtual time to serve its contents.
    void answersAfter(double seconds) { answerDelay = seconds; }
    // Control: another application reads the text, as its paste does.
    std::optional<QString> pasteRead();

    // Inspection: the contents as they are now, unreadable representations included.
    const std::vector<PasteboardItem>& items() const { return held; }
    // Inspection: whether the text on it is lent for a paste.
    bool holdsLoan() const { return lent; }
    // Inspection: what the loan stands in for.
    const std::vector<PasteboardItem>& owedBack() const { return owed; }

private:
    // Quillet's own change of the contents.
    void write(std::vector<PasteboardItem> items);
    // Any change of the contents.
    void replace(std::vector<PasteboardItem> items);
    std::optional<QByteArray> data(qsizetype index, const QString& type) const;

    std::vector<PasteboardItem> held;
    std::set<std::pair<qsizetype, QString>> unreadable;
    std::optional<qint64> owner;
    double answerDelay = 0;
    bool lent = false;
    std::vector<PasteboardItem> owed;
    std::optional<double> loanRead;
    qint64 changes = 0;
    Access access = Access::full;
};
