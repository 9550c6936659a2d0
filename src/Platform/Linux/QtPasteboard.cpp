#include "Platform/Linux/QtPasteboard.h"

#include "Platform/Linux/KeyboardGrab.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {

const QString plainTextFormat = QStringLiteral("text/plain");
// What clipboard managers look for to leave an entry out of their history.
const QString managerHintFormat = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray managerHintSecret = QByteArrayLiteral("secret");

// Targets of the X11 selection protocol itself, which Qt lists among the formats: written back,
// they would be offered twice.
bool isProtocolTarget(const QString& format) {
    static const QStringList targets = {
        QStringLiteral("TIMESTAMP"),
        QStringLiteral("TARGETS"),
        QStringLiteral("MULTIPLE"),
        QStringLiteral("SAVE_TARGETS"),
    };
    return targets.contains(format);
}

QString typeOf(const QString& format) {
    return format == plainTextFormat ? QString::fromLatin1(Pasteboard::plainTextType) : format;
}

QString formatOf(const QString& type) {
    return type == QLatin1String(Pasteboard::plainTextType) ? plainTextFormat : type;
}

QClipboard& clipboard() {
    return *QGuiApplication::clipboard();
}

} // namespace

QtPasteboard::QtPasteboard() {
    // `quillet polish` runs without a display, and so without a clipboard.
    if (X11::display())
        QObject::connect(&clipboard(), &QClipboard::dataChanged, &context,
                         [this] { clipboardChanged(); });
}

QtPasteboard::~QtPasteboard() = default;

const QMimeData* QtPasteboard::readableContents(QClipboard::Mode mode) {
    if (!probe.ownerAnswers(mode))
        return nullptr;
    return clipboard().mimeData(mode);
}

void QtPasteboard::change(const std::function<void()>& makeChange) {
    changingOwnContents = true;
    makeChange();
    changingOwnContents = false;
    lastOwner = probe.owner(QClipboard::Clipboard);
    ++changes;
}

void QtPasteboard::clipboardChanged() {
    if (changingOwnContents)
        return;
    const X11::WindowId owner = probe.owner(QClipboard::Clipboard);
    const bool foreign = owner && !clipboard().ownsClipboard();
    if (owner != lastOwner || foreign)
        ++changes;
    lastOwner = owner;
}

void QtPasteboard::noteSnapshotRead() {
    if (snapshotReadThisTurn)
        return;
    snapshotReadThisTurn = true;
    QTimer::singleShot(0, &context, [this] { snapshotReadThisTurn = false; });
}

qsizetype QtPasteboard::itemCount() {
    noteSnapshotRead();
    return probe.owner(QClipboard::Clipboard) ? 1 : 0;
}

QStringList QtPasteboard::types(qsizetype index) {
    noteSnapshotRead();
    const QMimeData* contents = index == 0 ? readableContents(QClipboard::Clipboard) : nullptr;
    if (!contents)
        return {};
    QStringList types;
    for (const QString& format : contents->formats())
        if (!isProtocolTarget(format))
            types.append(typeOf(format));
    return types;
}

std::optional<QByteArray> QtPasteboard::data(qsizetype index, const QString& type) {
    noteSnapshotRead();
    const QMimeData* contents = index == 0 ? readableContents(QClipboard::Clipboard) : nullptr;
    const QString format = formatOf(type);
    if (!contents || isProtocolTarget(format) || !contents->hasFormat(format))
        return std::nullopt;
    // An owner may serve a format it lists as no bytes at all; that is what it holds.
    return contents->data(format);
}

void QtPasteboard::clearContents() {
    // A paste that follows one still waiting for its restore borrows the clipboard from it.
    pasteLoanPending = snapshotReadThisTurn || (holdingPasteLoan && clipboard().ownsClipboard());
    holdingPasteLoan = false;
    change([] { clipboard().clear(QClipboard::Clipboard); });
}

void QtPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    auto* merged = new QMimeData;
    for (const PasteboardItem& item : items)
        for (const PasteboardRepresentation& representation : item.representations)
            if (const QString format = formatOf(representation.type); !merged->hasFormat(format))
                merged->setData(format, representation.data);
    holdingPasteLoan = false;
    change([merged] { clipboard().setMimeData(merged, QClipboard::Clipboard); });
}

std::optional<QString> QtPasteboard::textIn(QClipboard::Mode mode) {
    const QMimeData* contents = readableContents(mode);
    if (!contents || !contents->hasText())
        return std::nullopt;
    return contents->text();
}

std::optional<QString> QtPasteboard::string() {
    return textIn(QClipboard::Clipboard);
}

void QtPasteboard::setString(const QString& text) {
    auto* contents = new QMimeData;
    // Only what this process wrote can be added to; another owner's contents would have to be
    // read first.
    if (const QMimeData* own = clipboard().ownsClipboard() ? clipboard().mimeData() : nullptr)
        for (const QString& format : own->formats())
            contents->setData(format, own->data(format));
    contents->setText(text);
    holdingPasteLoan = pasteLoanPending && !KeyboardGrab::heldByAnotherClient();
    pasteLoanPending = false;
    if (holdingPasteLoan)
        contents->setData(managerHintFormat, managerHintSecret);
    change([contents] { clipboard().setMimeData(contents, QClipboard::Clipboard); });
}

std::optional<QString> QtPasteboard::selectionText() {
    return textIn(QClipboard::Selection);
}
