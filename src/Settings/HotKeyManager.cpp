#include "Settings/HotKeyManager.h"

#include "Core/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <algorithm>

namespace {
// Not owning: the application owns its manager, and a manager clears this when it goes.
HotKeyManager* newest = nullptr;
} // namespace

HotKeyManager::HotKeyManager() {
    newest = this;
    installEventHandler();
}

HotKeyManager::~HotKeyManager() {
    unregisterAll();
    if (eventHandlerRef)
        Platform::hotKeys().removeHandler(eventHandlerRef);
    if (newest == this)
        newest = nullptr;
}

HotKeyManager* HotKeyManager::shared() {
    return newest;
}

bool HotKeyManager::switchesLayout(quint32 modifiers) {
    const std::vector<quint32> switches = Platform::hotKeys().layoutSwitchModifiers();
    return std::any_of(switches.begin(), switches.end(), [modifiers](quint32 combination) {
        return (modifiers & combination) == combination;
    });
}

void HotKeyManager::installEventHandler() {
    // The desktop may call from its own event thread, so the callback only queues the identifier.
    MainQueue& queue = Platform::mainQueue();
    eventHandlerRef =
        Platform::hotKeys().installHandler(HotKeyEventKind::pressed, [&queue](HotKeyID pressed) {
            queue.post([id = pressed.id] { dispatch(id); });
        });
}

void HotKeyManager::registerHotKey(quint32 keyCode, quint32 modifiers, Handler handler) {
    const quint32 id = nextID++;
    // In place before the desktop knows the combination, so the first press finds it.
    handlers[id] = std::move(handler);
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
    nextID = 1;
}

void HotKeyManager::noteOwnKeystrokes() {
    ownKeystrokesAt = Platform::mainQueue().now();
}

void HotKeyManager::dispatch(quint32 id) {
    HotKeyManager* manager = shared();
    if (!manager)
        return;
    if (manager->ownKeystrokesAt &&
        Platform::mainQueue().now() - *manager->ownKeystrokesAt < ownKeystrokeEcho) {
        Log::polish().info(QStringLiteral("Hot key ignored: Quillet was typing"));
        return;
    }
    const auto found = manager->handlers.find(id);
    if (found == manager->handlers.end())
        return;
    // A copy: the handler may re-register and so replace itself.
    const Handler handler = found->second;
    handler();
}
