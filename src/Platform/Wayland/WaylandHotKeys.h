#pragma once
// Hot keys in a Wayland session: a compositor lets no client grab keys, so none is offered. The
// desktop's own key bindings reach Quillet through its command-line triggers instead, and the
// first registration says so in the log, once.

#include "Platform/HotKeys.h"

class WaylandHotKeys final : public HotKeys {
public:
    // Null: there is nothing to receive presses from.
    HotKeyHandlerRef installHandler(HotKeyEventKind kind, Handler handler) override;
    // Null, always.
    HotKeyRef registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) override;
    void unregisterHotKey(const HotKeyRef& registration) override;
    void removeHandler(const HotKeyHandlerRef& handler) override;
    // None: no shortcut of Quillet's is pressed here, the desktop's bindings are its own.
    std::vector<quint32> layoutSwitchModifiers() override;

private:
    bool reported = false;
};
