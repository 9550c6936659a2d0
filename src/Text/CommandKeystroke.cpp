#include "Text/CommandKeystroke.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/SyntheticInput.h"
#include "Settings/HotKeyManager.h"

namespace CommandKeystroke {
namespace {
constexpr double releaseWaitBound = 0.5;
constexpr double releasePollStep = 0.01;
constexpr quint64 heldModifiers =
    ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
} // namespace

void waitForModifierRelease() {
    MainQueue& queue = Platform::mainQueue();
    SyntheticInput& input = Platform::input();
    const double deadline = queue.now() + releaseWaitBound;
    while (queue.now() < deadline && (input.modifierFlags() & heldModifiers) != 0)
        queue.runSlice(releasePollStep);
}

bool canPost() {
    return Platform::input().createEventSource() != nullptr;
}

void post(quint16 keyCode) {
    SyntheticInput& input = Platform::input();
    const auto source = input.createEventSource();
    auto down = input.createKeyEvent(source, keyCode, true);
    auto up = input.createKeyEvent(source, keyCode, false);
    if (!down || !up)
        return;
    down->flags = ModifierFlag::command;
    up->flags = ModifierFlag::command;
    input.post(*down);
    input.post(*up);
    if (HotKeyManager* hotKeys = HotKeyManager::shared())
        hotKeys->noteOwnKeystrokes();
}

} // namespace CommandKeystroke
