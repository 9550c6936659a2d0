/*
 * Types Command keystrokes through the platform's synthetic input, after settling whether the
 * desktop permits it and letting held modifiers come up. Both waits run the main queue in slices,
 * so the permission answer can arrive while the caller is still inside the call. Check permission
 * before waiting for release: the question can take up to a minute, in which the user may press
 * modifiers again.
 */
#include "Text/CommandKeystroke.h"

#include "Core/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/SyntheticInput.h"
#include "Settings/HotKeyManager.h"

#include <QVariant>

#include <memory>
#include <optional>

namespace CommandKeystroke {
namespace {
constexpr double releaseWaitBound = 0.5;
constexpr double releasePollStep = 0.01;
// The user may read the desktop's question before answering it.
constexpr double permissionWaitBound = 60.0;
constexpr double permissionPollStep = 0.05;
constexpr quint64 heldModifiers =
    ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
} // namespace

// Returns the same way whether the keys came up or the time ran out, so a caller cannot tell which
// happened.
void waitForModifierRelease() {
    MainQueue& queue = Platform::mainQueue();
    SyntheticInput& input = Platform::input();
    const double deadline = queue.now() + releaseWaitBound;
    while (queue.now() < deadline && (input.modifierFlags() & heldModifiers) != 0)
        queue.runSlice(releasePollStep);
}

bool canPost(const PermissionAsking& asking) {
    SyntheticInput& input = Platform::input();
    if (!input.createEventSource())
        return false;
    switch (input.keystrokePermission()) {
    case KeystrokePermission::granted:
        return true;
    case KeystrokePermission::refused:
        Log::polish().info(QStringLiteral("Pressing keys was refused earlier this session"));
        return false;
    case KeystrokePermission::askFirst:
        break;
    }
    // Without a way to look up a token it stays empty, and the explanation is then shown if there
    // is one.
    const QString token = asking.savedToken ? asking.savedToken() : QString();
    if (token.isEmpty() && asking.explain)
        asking.explain();
    Log::polish().info(QStringLiteral("Asking the desktop for permission to press keys"));
    struct Answer {
        bool granted = false;
        QString token;
    };
    // Shared with the answer, which may come after the wait gave up.
    const auto answer = std::make_shared<std::optional<Answer>>();
    input.requestKeystrokePermission(token, [answer](bool granted, const QString& restoreToken) {
        *answer = Answer{granted, restoreToken};
    });
    MainQueue& queue = Platform::mainQueue();
    const double deadline = queue.now() + permissionWaitBound;
    while (!answer->has_value() && queue.now() < deadline)
        queue.runSlice(permissionPollStep);
    if (!answer->has_value()) {
        Log::polish().info(QStringLiteral("Permission to press keys: no answer"));
        return false;
    }
    const auto& [granted, newToken] = **answer;
    Log::polish().info(
        QStringLiteral("Permission to press keys: %1").arg(QVariant(granted).toString()));
    // Saved after a refusal too, so an empty new token replaces an old one that differs from it.
    if (asking.saveToken && newToken != token)
        asking.saveToken(newToken);
    return granted;
}

void post(quint16 keyCode) {
    SyntheticInput& input = Platform::input();
    const auto source = input.createEventSource();
    auto down = input.createKeyEvent(source, keyCode, true);
    auto up = input.createKeyEvent(source, keyCode, false);
    // Both events must exist before either is posted: a key-down without its key-up would leave
    // the key pressed.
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
