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

    virtual ~Pasteboard() = default;

    virtual qsizetype itemCount() = 0;
    // The types item `index` offers, in order.
    virtual QStringList types(qsizetype index) = 0;
    // The bytes of one representation, or none when its owner cannot provide them.
    virtual std::optional<QByteArray> data(qsizetype index, const QString& type) = 0;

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
};
