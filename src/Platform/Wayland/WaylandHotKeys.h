#pragma once
// Hot keys in a Wayland session: a compositor lets no client grab keys. Where the desktop offers
// the global shortcuts portal, it binds Quillet's shortcuts there; elsewhere the desktop's own key
// bindings reach Quillet through its command-line triggers. The log says once which it is.

#include "Platform/HotKeys.h"

class PortalShortcuts;

class WaylandHotKeys final : public HotKeys {
public:
    // `portal` null where the desktop offers no global shortcuts.
    explicit WaylandHotKeys(std::unique_ptr<PortalShortcuts> portal);
    ~WaylandHotKeys() override;

    // Null: no key is grabbed here.
    HotKeyHandlerRef installHandler(HotKeyEventKind kind, Handler handler) override;
    // Null, always.
    HotKeyRef registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) override;
    void unregisterHotKey(const HotKeyRef& registration) override;
    void removeHandler(const HotKeyHandlerRef& handler) override;
    // None: no shortcut of Quillet's is pressed here, the desktop's bindings are its own.
    std::vector<quint32> layoutSwitchModifiers() override;
    DesktopShortcuts* desktopShortcuts() override;

private:
    std::unique_ptr<PortalShortcuts> portal;
    bool reported = false;
};
