/*
 * Keeps a list of ids and triggers that bind() fills, change() edits and press() consults. The
 * first two report the whole list to one handler, press() an id to the other. An empty trigger
 * marks a shortcut that is known but has no combination.
 */
#include "Platform/Simulated/SimulatedDesktopShortcuts.h"

#include "Core/KeyboardShortcut.h"

#include <algorithm>

void SimulatedDesktopShortcuts::setHandlers(Activated activated, Assigned assigned) {
    onActivated = std::move(activated);
    onAssigned = std::move(assigned);
}

void SimulatedDesktopShortcuts::bind(const std::vector<Shortcut>& shortcuts, bool proposeAgain) {
    bindCalls.push_back({shortcuts, proposeAgain});
    const std::vector<Assignment> before = assigned;
    for (const Shortcut& shortcut : shortcuts) {
        const bool known =
            std::any_of(assigned.begin(), assigned.end(),
                        [&](const Assignment& one) { return one.id == shortcut.id; });
        if (known && !proposeAgain)
            continue;
        // A refused shortcut is still entered, so a later bind that does not propose again skips
        // it as known.
        const QString trigger =
            refused.count(shortcut.id)
                ? QString()
                : KeyboardShortcut{shortcut.keyCode, shortcut.modifiers}.desktopDisplayString();
        std::erase_if(assigned, [&](const Assignment& one) { return one.id == shortcut.id; });
        assigned.push_back({shortcut.id, trigger});
    }
    // Repeating a bind that changes nothing stays silent, whereas change() reports even an unknown
    // id.
    if (assigned != before && onAssigned)
        onAssigned(assigned);
}

void SimulatedDesktopShortcuts::change(const QString& id, const QString& trigger) {
    for (Assignment& one : assigned)
        if (one.id == id)
            one.trigger = trigger;
    if (onAssigned)
        onAssigned(assigned);
}

void SimulatedDesktopShortcuts::press(const QString& id) {
    const bool live = std::any_of(assigned.begin(), assigned.end(), [&](const Assignment& one) {
        return one.id == id && !one.trigger.isEmpty();
    });
    if (live && onActivated)
        onActivated(id);
}
