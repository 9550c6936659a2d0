#pragma once
// The X11 clipboard and PRIMARY. The clipboard goes through a connection and an owner window of
// Quillet's own (X11Clipboard), byte for byte in both directions: it holds one item, so several
// written items merge into one, the first representation of a type winning, and types are the X11
// targets exactly as their owner named them; the system's plain-text type stands for the text
// targets. PRIMARY, the selection of the moment, is read through Qt alongside; an owner of it that
// does not answer reads as holding nothing.

#include "Platform/Linux/SelectionOwnerProbe.h"
#include "Platform/Linux/X11Clipboard.h"
#include "Platform/Pasteboard.h"

class QtPasteboard final : public Pasteboard {
public:
    // The clipboard of Qt's X11 display.
    QtPasteboard() = default;
    // The clipboard of the X11 display `displayName`: XWayland's, in a Wayland session whose
    // compositor bridges it to the Wayland clipboard.
    explicit QtPasteboard(const QByteArray& displayName) : clipboard(displayName) {}

    std::optional<std::vector<PasteboardItem>> contents() override;
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
    qint64 changeCount() override { return clipboard.changeCount(); }
    std::optional<QString> string() override { return clipboard.text(); }
    void setString(const QString& text) override;
    void lend(const QString& text, std::vector<PasteboardItem> owed) override;
    std::optional<double> lastLoanRead() override { return clipboard.lastLoanRead(); }
    std::optional<qint64> ownerProcessId() override { return clipboard.ownerProcessId(); }
    bool reachable() override { return clipboard.connected(); }

    // The text of PRIMARY, or none.
    std::optional<QString> selectionText();

private:
    X11Clipboard clipboard;
    SelectionOwnerProbe probe;
};
