#pragma once
// The general clipboard: items, each an ordered list of typed representations. Types are uniform
// type identifiers ("public.utf8-plain-text"); a backend maps them onto its own formats.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

struct PasteboardRepresentation {
    QString type;
    QByteArray data;

    bool operator==(const PasteboardRepresentation&) const = default;
};

// A free-standing item, attached to no clipboard.
struct PasteboardItem {
    std::vector<PasteboardRepresentation> representations;

    bool operator==(const PasteboardItem&) const = default;
};

class Pasteboard {
public:
    static constexpr const char* plainTextType = "public.utf8-plain-text";
    // Reading the whole contents may take this long; data that keeps arriving in pieces, this
    // long at most.
    static constexpr double readBound = 1.0;
    static constexpr double incrementalReadBound = 5.0;

    virtual ~Pasteboard() = default;

    // Every item with every representation its owner serves, in order, read while the main loop
    // keeps running; a type the owner refuses is left out. None when the owner did not serve it
    // all within the bounds (slow, hung, or serving nothing): what cannot be saved must not be
    // taken over. While text is lent, the contents are what the loan stands in for.
    virtual std::optional<std::vector<PasteboardItem>> contents() = 0;

    // Removes every item; counts as a change.
    virtual void clearContents() = 0;
    // Writes `items`, in order, as the new contents.
    virtual void writeItems(const std::vector<PasteboardItem>& items) = 0;
    // Grows with every change of the contents, by anyone.
    virtual qint64 changeCount() = 0;

    // The plain text held, or none.
    virtual std::optional<QString> string() = 0;
    // Adds `text` as plain text to the contents.
    virtual void setString(const QString& text) = 0;

    // Puts `text` alone on the clipboard for one paste: marked for clipboard managers to leave out
    // of their history, and never handed to one. `owed` is the user's clipboard, which stands in
    // for the loan wherever the clipboard outlives it (when Quillet quits); writing the contents
    // ends the loan.
    virtual void lend(const QString& text, std::vector<PasteboardItem> owed) = 0;
    // When another application last asked for the lent text, on the main queue's clock; none
    // while nobody has, or once the loan is over.
    virtual std::optional<double> lastLoanRead() = 0;

    // Whether Quillet can use the clipboard from the background at all: not on a desktop that
    // keeps it from applications without the focus. What is written then goes nowhere.
    virtual bool reachable() { return true; }

    // The process of the application that holds the clipboard; none when nobody does, Quillet
    // does, or it cannot be told.
    virtual std::optional<qint64> ownerProcessId() = 0;
};
