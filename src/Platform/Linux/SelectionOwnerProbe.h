#pragma once
// Asks the owner of an X selection for its list of formats, on a connection of its own, before Qt
// is let near it: Qt waits five seconds for an owner that never answers, with Quillet frozen. The
// main loop keeps running while the probe waits. An owner found hung is not asked again for a
// moment, so that reading its several formats costs one wait, not one each.

#include "Platform/Linux/X11Connection.h"

#include <QClipboard>

#include <map>

class SelectionOwnerProbe {
public:
    SelectionOwnerProbe();
    ~SelectionOwnerProbe();
    SelectionOwnerProbe(const SelectionOwnerProbe&) = delete;
    SelectionOwnerProbe& operator=(const SelectionOwnerProbe&) = delete;

    // The window of the client holding the selection of `mode` (the clipboard, or PRIMARY); 0
    // when nobody holds it.
    X11::WindowId owner(QClipboard::Mode mode) const;
    // Whether its owner answers within the bound; true when nobody or this process owns it.
    bool ownerAnswers(QClipboard::Mode mode);

private:
    X11::AtomId selection(QClipboard::Mode mode) const;
    bool ask(X11::AtomId selection);

    Display* connection = nullptr;
    X11::WindowId requestor = 0;
    // Per selection: the owner found hung, and until when it counts as such.
    std::map<QClipboard::Mode, std::pair<X11::WindowId, double>> hung;
};
