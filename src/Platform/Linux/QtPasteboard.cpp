/*
 * Translates pasteboard calls into operations on the X11 clipboard object, and reads the PRIMARY
 * selection through Qt. Whatever is written or lent as items is first flattened into a single list
 * with one representation per type. Reading PRIMARY goes through the probe first, because Qt's own
 * read would block on an owner that does not respond.
 */
#include "Platform/Linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The one item the X11 clipboard holds: the first representation of each type wins.
std::vector<PasteboardRepresentation> merged(const std::vector<PasteboardItem>& items) {
    std::vector<PasteboardRepresentation> result;
    const auto add = [&result](const PasteboardRepresentation& representation) {
        if (std::none_of(result.begin(), result.end(),
                         [&](const auto& r) { return r.type == representation.type; }))
            result.push_back(representation);
    };
    // Items are walked in order, so two items that both carry HTML leave the HTML of the first.
    for (const PasteboardItem& item : items)
        for (const PasteboardRepresentation& representation : item.representations) {
            if (representation.type != QLatin1String(Pasteboard::plainTextType)) {
                add(representation);
                continue;
            }
            // Plain text is decoded from UTF-8 and written out as the text targets. Each passes
            // through add(), so a target that an earlier representation already supplied keeps its
            // data.
            for (const auto& text :
                 X11Clipboard::textTargets(QString::fromUtf8(representation.data)))
                add(text);
        }
    return result;
}

std::optional<QString> textIn(const QMimeData* contents) {
    if (!contents || !contents->hasText())
        return std::nullopt;
    return contents->text();
}

} // namespace

std::optional<std::vector<PasteboardItem>> QtPasteboard::contents() {
    return clipboard.contents();
}

void QtPasteboard::clearContents() {
    clipboard.own({});
}

void QtPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    clipboard.own(merged(items));
}

void QtPasteboard::setString(const QString& text) {
    clipboard.own(X11Clipboard::textTargets(text));
}

void QtPasteboard::lend(const QString& text, std::vector<PasteboardItem> owed) {
    clipboard.lend(text, merged(owed));
}

std::optional<QString> QtPasteboard::selectionText() {
    if (!probe.ownerAnswers(QClipboard::Selection))
        return std::nullopt;
    return textIn(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
}
