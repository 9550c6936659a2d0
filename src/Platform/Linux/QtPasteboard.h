#pragma once
// The X11 clipboard through Qt. It holds one item, so several written items merge into one, the
// first representation of a type winning. Types are MIME types, plain text being the system's
// plain-text type; the X11 protocol targets are no content and are left out. An owner that does not
// answer reads as holding nothing readable. PRIMARY, the selection of the moment, is read for the
// terminal support alongside.
//
// The change count grows once for each change of ours and each time another client takes the
// clipboard or lets it go. Qt also reports our own clearing a second time, late, when the server
// tells of it; counted, that echo would pass for another application's copy.
//
// Text written only to be pasted and taken back at once is marked for clipboard managers to skip;
// text left for the user to paste by hand is not. The system tells the two apart only by what it
// does: a paste borrows the clipboard, reading a snapshot of it (or taking over the restore of the
// paste just before) right before it writes, while the keyboard is free for the keystroke; text
// left for the user comes with no snapshot, or while another client holds the keyboard.

#include "Platform/Linux/SelectionOwnerProbe.h"
#include "Platform/Pasteboard.h"

#include <QObject>

#include <functional>

class QMimeData;

class QtPasteboard final : public Pasteboard {
public:
    QtPasteboard();
    ~QtPasteboard() override;

    qsizetype itemCount() override;
    QStringList types(qsizetype index) override;
    std::optional<QByteArray> data(qsizetype index, const QString& type) override;
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
    qint64 changeCount() override { return changes; }
    std::optional<QString> string() override;
    void setString(const QString& text) override;

    // The text of PRIMARY, or none.
    std::optional<QString> selectionText();

private:
    // The clipboard's contents when its owner answers; null otherwise.
    const QMimeData* readableContents(QClipboard::Mode mode);
    // The text of the clipboard or of PRIMARY, when its owner answers and holds text.
    std::optional<QString> textIn(QClipboard::Mode mode);
    void noteSnapshotRead();
    // Makes a change of our own, counted once.
    void change(const std::function<void()>& makeChange);
    void clipboardChanged();

    SelectionOwnerProbe probe;
    QObject context; // ends the connections with the clipboard when the pasteboard goes
    qint64 changes = 0;
    X11::WindowId lastOwner = 0;
    bool changingOwnContents = false;
    bool snapshotReadThisTurn = false;
    bool pasteLoanPending = false;
    bool holdingPasteLoan = false;
};
