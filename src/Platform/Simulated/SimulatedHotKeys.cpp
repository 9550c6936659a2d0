/*
 * Keeps registrations and handlers in two lists and turns scripted key events into handler calls.
 * Each attempt is appended to `attempts`, granted or refused, and entries are not removed, so the
 * index held by a Grant stays valid. An entry is live while it is granted and has no end time;
 * liveRegistration applies that test both when a combination is registered and when an event is
 * delivered. The queue is held by reference for its clock and must outlive this object.
 */
#include "Platform/Simulated/SimulatedHotKeys.h"

#include "Platform/Simulated/SimulatedMainQueue.h"

#include <algorithm>

// A granted registration knows its entry in the record.
class SimulatedHotKeys::Grant final : public HotKeyRegistration {
public:
    explicit Grant(std::size_t index) : index(index) {}
    const std::size_t index;
};

class SimulatedHotKeys::InstalledHandler final : public HotKeyHandlerRegistration {
public:
    InstalledHandler(HotKeyEventKind kind, Handler handler)
        : kind(kind), handler(std::move(handler)) {}
    const HotKeyEventKind kind;
    const Handler handler;
};

SimulatedHotKeys::SimulatedHotKeys(const SimulatedMainQueue& queue) : queue(queue) {}

// New handlers go to the back of the list, and deliver relies on that order to find the newest
// one.
HotKeyHandlerRef SimulatedHotKeys::installHandler(HotKeyEventKind kind, Handler handler) {
    if (withheld)
        return nullptr;
    auto installed = std::make_shared<InstalledHandler>(kind, std::move(handler));
    handlers.push_back(installed);
    return installed;
}

HotKeyRef SimulatedHotKeys::registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) {
    // A combination can be live only once here: a second registration of the same key and
    // modifiers is refused until the first is unregistered, and then granted again.
    const bool granted =
        !heldElsewhere.contains({keyCode, modifiers}) && !liveRegistration(keyCode, modifiers);
    attempts.push_back({keyCode, modifiers, id, queue.now(), granted, std::nullopt});
    if (!granted)
        return nullptr;
    // The index counts refused attempts too: if the first attempt was refused and the second
    // granted, the second one's Grant holds 1.
    return std::make_shared<Grant>(attempts.size() - 1);
}

void SimulatedHotKeys::unregisterHotKey(const HotKeyRef& registration) {
    // The cast gives null for an empty reference or another kind of registration, and both are
    // ignored. Dropping a Grant ends nothing by itself; the entry stays live until this call.
    const auto* grant = dynamic_cast<const Grant*>(registration.get());
    if (!grant)
        return;
    Registration& entry = attempts.at(grant->index);
    // The first end time is kept, so unregistering twice changes nothing.
    if (!entry.unregisteredAt)
        entry.unregisteredAt = queue.now();
}

std::vector<quint32> SimulatedHotKeys::layoutSwitchModifiers() {
    return layoutSwitches;
}

void SimulatedHotKeys::removeHandler(const HotKeyHandlerRef& handler) {
    std::erase_if(handlers, [&](const auto& installed) { return installed == handler; });
}

void SimulatedHotKeys::holdByAnotherApplication(quint32 keyCode, quint32 modifiers) {
    heldElsewhere.insert({keyCode, modifiers});
}

void SimulatedHotKeys::press(quint32 keyCode, quint32 modifiers) {
    deliver(HotKeyEventKind::pressed, keyCode, modifiers);
}

void SimulatedHotKeys::release(quint32 keyCode, quint32 modifiers) {
    deliver(HotKeyEventKind::released, keyCode, modifiers);
}

std::vector<HotKeyID> SimulatedHotKeys::liveIdentifiers() const {
    std::vector<HotKeyID> live;
    for (const Registration& entry : attempts)
        if (entry.granted && !entry.unregisteredAt)
            live.push_back(entry.id);
    return live;
}

void SimulatedHotKeys::deliver(HotKeyEventKind kind, quint32 keyCode, quint32 modifiers) {
    const auto index = liveRegistration(keyCode, modifiers);
    if (!index)
        return;
    // Searching from the back finds the newest handler of this kind; older ones of the same kind
    // are not called until it is removed.
    const auto newest =
        std::find_if(handlers.rbegin(), handlers.rend(),
                     [&](const auto& installed) { return installed->kind == kind; });
    if (newest == handlers.rend())
        return;
    // Held here: the handler may remove itself while it runs.
    const std::shared_ptr<InstalledHandler> handler = *newest;
    insideCallback = true;
    handler->handler(attempts[*index].id);
    insideCallback = false;
}

std::optional<std::size_t> SimulatedHotKeys::liveRegistration(quint32 keyCode,
                                                              quint32 modifiers) const {
    // The first match is the only one, since registerHotKey refuses a combination that is already
    // live.
    const auto live = std::find_if(attempts.begin(), attempts.end(), [&](const Registration& r) {
        return r.granted && !r.unregisteredAt && r.keyCode == keyCode && r.modifiers == modifiers;
    });
    if (live == attempts.end())
        return std::nullopt;
    return static_cast<std::size_t>(live - attempts.begin());
}

SimulatedDesktopShortcuts& SimulatedHotKeys::bindShortcutsOnTheDesktop() {
    // Only later installHandler calls are refused; handlers already installed stay. Repeated calls
    // return the same object, and desktopShortcuts() answers null before the first.
    withheld = true;
    if (!desktopBound)
        desktopBound = std::make_unique<SimulatedDesktopShortcuts>();
    return *desktopBound;
}
