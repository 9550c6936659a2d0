/*
 * Holds the clipboard's items in memory and routes changes through two methods: write() applies
 * the program's own changes only at full access, while replace() carries out a change and drops
 * all state tied to the former contents. During a loan, `held` has the lent text and `owed` the
 * items it stands in for; contents() answers the owed items, while string() and pasteRead() see
 * the lent text.
 */
#include "Platform/Simulated/SimulatedPasteboard.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

namespace {
const QString plainText = QString::fromLatin1(Pasteboard::plainTextType);
}

std::optional<std::vector<PasteboardItem>> SimulatedPasteboard::contents() {
    // A slow owner keeps the reader waiting, with the main loop running, up to the bound.
    if (answerDelay > 0) {
        MainQueue& queue = Platform::mainQueue();
        queue.runSlice(std::min(answerDelay, readBound));
        // The delay is read again after the slice: a task run in it may have replaced the
        // contents, which resets the delay, and then the new contents are returned.
        if (answerDelay > readBound)
            return std::nullopt;
    }
    // A loan only stands in for the user's clipboard: a copy of it is the user's.
    if (lent)
        return owed;
    std::vector<PasteboardItem> result;
    for (qsizetype index = 0; index < qsizetype(held.size()); ++index) {
        PasteboardItem copy;
        for (const PasteboardRepresentation& representation :
             held[std::size_t(index)].representations)
            if (!unreadable.contains({index, representation.type}))
                copy.representations.push_back(representation);
        // An item is kept even if none of its representations could be read, so positions in the
        // result match those in `held`.
        result.push_back(std::move(copy));
    }
    return result;
}

void SimulatedPasteboard::clearContents() {
    write({});
}

void SimulatedPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    std::vector<PasteboardItem> all = held;
    all.insert(all.end(), items.begin(), items.end());
    write(std::move(all));
}

std::optional<QString> SimulatedPasteboard::string() {
    // Only the first item is consulted; the answer is none if it has no plain text or its owner
    // refuses it.
    const auto bytes = data(0, plainText);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

void SimulatedPasteboard::setString(const QString& text) {
    std::vector<PasteboardItem> items = held;
    if (items.empty())
        items.emplace_back();
    auto& representations = items.front().representations;
    // Only the first item's plain text is replaced; its other types and the remaining items are
    // kept.
    std::erase_if(representations, [](const auto& r) { return r.type == plainText; });
    representations.push_back({plainText, text.toUtf8()});
    if (access != Access::full)
        return;
    unreadable.erase({0, plainText});
    write(std::move(items));
}

void SimulatedPasteboard::lend(const QString& text, std::vector<PasteboardItem> owedItems) {
    if (access != Access::full)
        return;
    write({{{{plainText, text.toUtf8()}}}});
    // Set after write(), because replace() clears both loan fields. The access check above keeps a
    // loan from being recorded when its text was not written.
    lent = true;
    owed = std::move(owedItems);
}

std::optional<double> SimulatedPasteboard::lastLoanRead() {
    return lent ? loanRead : std::nullopt;
}

void SimulatedPasteboard::setItems(std::vector<PasteboardItem> items,
                                   std::optional<qint64> ownerProcess) {
    // Calls replace() directly, so limited access does not stop it. The owner is set afterwards
    // because replace() resets it.
    replace(std::move(items));
    owner = ownerProcess;
}

void SimulatedPasteboard::markUnreadable(qsizetype index, const QString& type) {
    // The mark belongs to a position in the current contents and is dropped at the next change, so
    // it must be set after the items are.
    unreadable.insert({index, type});
}

std::optional<QString> SimulatedPasteboard::pasteRead() {
    // Each read during a loan overwrites the time, so the latest one is kept.
    if (lent)
        loanRead = Platform::mainQueue().now();
    return string();
}

void SimulatedPasteboard::write(std::vector<PasteboardItem> items) {
    if (access == Access::full)
        replace(std::move(items));
}

void SimulatedPasteboard::replace(std::vector<PasteboardItem> items) {
    held = std::move(items);
    unreadable.clear();
    owner.reset();
    lent = false;
    owed.clear();
    loanRead.reset();
    answerDelay = 0;
    // The count grows even if the new items equal the old ones or are empty.
    ++changes;
}

std::optional<QByteArray> SimulatedPasteboard::data(qsizetype index, const QString& type) const {
    // The range check also covers an empty clipboard, where index 0 answers none.
    if (index < 0 || index >= qsizetype(held.size()) || unreadable.contains({index, type}))
        return std::nullopt;
    for (const auto& representation : held[std::size_t(index)].representations)
        if (representation.type == type)
            return representation.data;
    return std::nullopt;
}
