#pragma once
// The X11 clipboard, spoken directly on a connection and a window of Quillet's own, beside Qt's:
// what it reads is exactly what the owner served under each target, and what it owns is served
// back under exactly those targets with those bytes (plus the protocol's own TARGETS, MULTIPLE and
// TIMESTAMP), large data by INCR. Qt's conversions never touch either direction.
//
// Reads serve the main loop while they wait, under one deadline for the whole contents; a read
// that cannot finish yields nothing, so that a caller never takes over what it could not save.
// Every request another client makes of what it owns is seen, so the text lent for a paste can be
// taken back once the paste has read it. On the way out it hands what it holds for the user to a
// clipboard manager, and never the lent text.

#include "Platform/Pasteboard.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class X11Clipboard {
public:
    // On Qt's X11 display; no clipboard when Qt has none.
    X11Clipboard();
    // On the X11 display `displayName` (XWayland's, beside a Wayland session); no clipboard when
    // the name is empty or the display cannot be reached.
    explicit X11Clipboard(const QByteArray& displayName);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // One item with every target the owner serves, in its order, with the bytes it served; a
    // target it refuses is left out. No item when nobody owns the clipboard; none when the owner
    // did not serve them all before the deadline.
    std::optional<std::vector<PasteboardItem>> contents();
    // The text of the clipboard, or none.
    std::optional<QString> text();

    // Takes the clipboard with exactly `targets`. A loan is marked for clipboard managers to
    // skip and is never handed to one; `owed` is what goes to the manager in its place.
    void own(std::vector<PasteboardRepresentation> targets);
    void lend(const QString& text, std::vector<PasteboardRepresentation> owed);
    // The plain-text targets of `text`.
    static std::vector<PasteboardRepresentation> textTargets(const QString& text);

    // Whether it reached a display at all.
    bool connected() const { return x != nullptr; }
    // Grows whenever the clipboard changes hands or contents.
    qint64 changeCount();
    // When another client last asked for the lent text's bytes, on the main queue's clock.
    std::optional<double> lastLoanRead() const;
    std::optional<qint64> ownerProcessId();

private:
    struct Connection; // the connection, its window and everything in flight on it
    std::unique_ptr<Connection> x;
};
