#pragma once
// Simulated hot keys: combinations held by other applications, scripted presses and releases, and a
// record of every registration with the virtual times it began and ended. Events reach the
// installed handlers synchronously, inside the call that scripts them, as the desktop's own
// callback would.

#include "Platform/HotKeys.h"
#include "Platform/Simulated/SimulatedDesktopShortcuts.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

class SimulatedMainQueue;

class SimulatedHotKeys final : public HotKeys {
public:
    struct Registration {
        quint32 keyCode;
        quint32 modifiers;
        HotKeyID id;
        double registeredAt;
        bool granted;                         // false: the desktop refused it
        std::optional<double> unregisteredAt; // set once it was given back
    };

    explicit SimulatedHotKeys(const SimulatedMainQueue& queue);

    HotKeyHandlerRef installHandler(HotKeyEventKind kind, Handler handler) override;
    HotKeyRef registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) override;
    void unregisterHotKey(const HotKeyRef& registration) override;
    void removeHandler(const HotKeyHandlerRef& handler) override;
    std::vector<quint32> layoutSwitchModifiers() override;
    DesktopShortcuts* desktopShortcuts() override { return desktopBound.get(); }

    // Control: the desktop lets no application have hot keys (a Wayland compositor): installing a
    // handler is refused from now on.
    void withholdHotKeys() { withheld = true; }
    // Control: the desktop lets no application have hot keys but binds shortcuts itself (a
    // Wayland desktop's portal); what binds them there.
    SimulatedDesktopShortcuts& bindShortcutsOnTheDesktop();
    // Control: another application holds the combination, so registering it is refused.
    void holdByAnotherApplication(quint32 keyCode, quint32 modifiers);
    // Control: the user presses or releases a combination. The newest handler of that kind is
    // called with the identifier of the combination's live registration; nothing happens without
    // one.
    void press(quint32 keyCode, quint32 modifiers);
    void release(quint32 keyCode, quint32 modifiers);
    // Control: these modifier combinations switch the keyboard layout.
    void setLayoutSwitchModifiers(std::vector<quint32> combinations) {
        layoutSwitches = std::move(combinations);
    }

    // Inspection: every registration attempt, in order.
    const std::vector<Registration>& registrations() const { return attempts; }
    // Inspection: the identifiers of the registrations live now, in the order they were made.
    std::vector<HotKeyID> liveIdentifiers() const;
    // Inspection: the number of handlers installed now.
    std::size_t handlerCount() const { return handlers.size(); }
    // Inspection: true while a handler is being called from inside the desktop's callback.
    bool isInsideCallback() const { return insideCallback; }

private:
    class Grant;
    class InstalledHandler;

    void deliver(HotKeyEventKind kind, quint32 keyCode, quint32 modifiers);
    std::optional<std::size_t> liveRegistration(quint32 keyCode, quint32 modifiers) const;

    const SimulatedMainQueue& queue;
    bool withheld = false;
    std::set<std::pair<quint32, quint32>> heldElsewhere;
    std::vector<Registration> attempts;
    std::vector<std::shared_ptr<InstalledHandler>> handlers;
    bool insideCallback = false;
    std::vector<quint32> layoutSwitches;
    std::unique_ptr<SimulatedDesktopShortcuts> desktopBound;
};
