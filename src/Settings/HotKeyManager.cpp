/*
 * Leads hot key presses to their handlers by number. The desktop's callback only queues the
 * identifier, and on the main thread the static dispatch functions look up the newest manager and
 * then the handler. Shortcuts bound by the desktop itself arrive under a text id, which desktopIDs
 * turns into the same kind of number, so both ways end in dispatch(). A queued press holds no
 * pointer to a manager, so one that outlasts its manager does not reach a destroyed object.
 */
#include "Settings/HotKeyManager.h"

#include "Core/Log.h"
#include "Core/NotificationCenter.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <algorithm>

namespace {
// Not owning: the application owns its manager, and a manager clears this when it goes.
HotKeyManager* newest = nullptr;
} // namespace

HotKeyManager::HotKeyManager() {
    // The manager made last gets the presses, even while an earlier one still exists.
    newest = this;
    installEventHandler();
}

HotKeyManager::~HotKeyManager() {
    unregisterAll();
    if (eventHandlerRef)
        Platform::hotKeys().removeHandler(eventHandlerRef);
    // Empty handlers take the place of those set in installEventHandler().
    if (DesktopShortcuts* desktop = Platform::hotKeys().desktopShortcuts())
        desktop->setHandlers(nullptr, nullptr);
    // A newer manager may have taken over already, and its pointer has to stay.
    if (newest == this)
        newest = nullptr;
}

HotKeyManager* HotKeyManager::shared() {
    return newest;
}

// True when all the bits of one switching combination are among `modifiers`; further bits do not
// matter. If 0x3 switches the layout, 0x7 matches, since 0x7 & 0x3 is 0x3, but 0x1 does not. An
// empty list matches nothing.
bool HotKeyManager::switchesLayout(quint32 modifiers) {
    const std::vector<quint32> switches = Platform::hotKeys().layoutSwitchModifiers();
    return std::any_of(switches.begin(), switches.end(), [modifiers](quint32 combination) {
        return (modifiers & combination) == combination;
    });
}

bool HotKeyManager::desktopBindsShortcuts() {
    return Platform::hotKeys().desktopShortcuts() != nullptr;
}

void HotKeyManager::installEventHandler() {
    // The desktop may call from its own event thread, so the callback only queues the identifier.
    MainQueue& queue = Platform::mainQueue();
    eventHandlerRef =
        Platform::hotKeys().installHandler(HotKeyEventKind::pressed, [&queue](HotKeyID pressed) {
            queue.post([id = pressed.id] { dispatch(id); });
        });
    if (DesktopShortcuts* desktop = Platform::hotKeys().desktopShortcuts())
        desktop->setHandlers(
            [&queue](const QString& id) { queue.post([id] { dispatchDesktopShortcut(id); }); },
            [&queue](const std::vector<DesktopShortcuts::Assignment>&) {
                // Only the fact of a change is passed on; the new assignments can be read through
                // desktopAssignments().
                queue.post(
                    [] { NotificationCenter::defaultCenter().post(desktopShortcutsChanged); });
            });
}

void HotKeyManager::bindThroughDesktop(std::vector<DesktopShortcut> shortcuts) {
    DesktopShortcuts* desktop = Platform::hotKeys().desktopShortcuts();
    if (!desktop)
        return;
    // Kept as a member so that proposeAgain() can hand the same list to the desktop later.
    boundThroughDesktop.clear();
    for (DesktopShortcut& shortcut : shortcuts) {
        const quint32 id = nextID++;
        // The handler and its number are stored before bind() is called, so a press that follows
        // at once finds them.
        handlers[id] = std::move(shortcut.handler);
        desktopIDs[shortcut.id] = id;
        boundThroughDesktop.push_back({shortcut.id, shortcut.description, shortcut.proposed.keyCode,
                                       shortcut.proposed.carbonModifiers});
    }
    desktop->bind(boundThroughDesktop, false);
}

void HotKeyManager::proposeAgain() {
    if (DesktopShortcuts* desktop = Platform::hotKeys().desktopShortcuts())
        desktop->bind(boundThroughDesktop, true);
}

std::vector<DesktopShortcuts::Assignment> HotKeyManager::desktopAssignments() {
    const DesktopShortcuts* desktop = Platform::hotKeys().desktopShortcuts();
    return desktop ? desktop->assignments() : std::vector<DesktopShortcuts::Assignment>{};
}

void HotKeyManager::registerHotKey(quint32 keyCode, quint32 modifiers, Handler handler) {
    const quint32 id = nextID++;
    // In place before the desktop knows the combination, so the first press finds it.
    handlers[id] = std::move(handler);
    // The reference is kept even when it is empty; unregisterAll() skips such entries.
    hotKeyRefs.push_back(
        Platform::hotKeys().registerHotKey(keyCode, modifiers, {quilletHotKeySignature, id}));
}

void HotKeyManager::unregisterAll() {
    HotKeys& hotKeys = Platform::hotKeys();
    for (const HotKeyRef& ref : hotKeyRefs)
        if (ref)
            hotKeys.unregisterHotKey(ref);
    hotKeyRefs.clear();
    handlers.clear();
    desktopIDs.clear();
    // Numbers start over only once both tables are empty, so no number stands for two handlers at
    // a time.
    nextID = 1;
}

void HotKeyManager::noteOwnKeystrokes() {
    // Each call starts the waiting time that dispatch() checks afresh.
    ownKeystrokesAt = Platform::mainQueue().now();
}

// An id that is not in the table is dropped silently, as is any id while there is no manager.
void HotKeyManager::dispatchDesktopShortcut(const QString& id) {
    if (HotKeyManager* manager = shared())
        if (const auto found = manager->desktopIDs.find(id); found != manager->desktopIDs.end())
            dispatch(found->second);
}

void HotKeyManager::dispatch(quint32 id) {
    HotKeyManager* manager = shared();
    if (!manager)
        return;
    // A press that comes sooner than ownKeystrokeEcho after the last note is taken for Quillet's
    // own typing and dropped; one exactly that long after it goes through. Before the first note
    // nothing is held back. Desktop shortcuts pass this check too.
    if (manager->ownKeystrokesAt &&
        Platform::mainQueue().now() - *manager->ownKeystrokesAt < ownKeystrokeEcho) {
        Log::polish().info(QStringLiteral("Hot key ignored: Quillet was typing"));
        return;
    }
    // The handler may have been unregistered while the press was waiting in the queue.
    const auto found = manager->handlers.find(id);
    if (found == manager->handlers.end())
        return;
    // A copy: the handler may re-register and so replace itself.
    const Handler handler = found->second;
    handler();
}
