#include "Platform/Wayland/RemoteDesktopKeyboard.h"

#include "Core/Log.h"
#include "Platform/Wayland/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <array>

namespace {

const QString interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// The device types of SelectDevices and of the portal's AvailableDeviceTypes.
constexpr uint keyboardDevice = 1;
// Remembered until the user takes the grant back.
constexpr uint persistUntilRevoked = 2;
// The first version that can remember a grant across sessions.
constexpr uint persistingVersion = 2;
constexpr int propertyTimeoutMs = 5000;
// The portal answers a key at once, having passed it on; one it has not answered by then is
// taken as lost, and the keys after it go on.
constexpr int keyTimeoutMs = 2000;

// The modifier keys pressed around a key for each modifier flag, by keysym: Command is Ctrl,
// Option is Alt, Control is Super.
struct ModifierKey {
    quint64 flag;
    quint32 keysym;
};
constexpr std::array<ModifierKey, 4> modifierKeys{{{ModifierFlag::command, 0xffe3},
                                                   {ModifierFlag::shift, 0xffe1},
                                                   {ModifierFlag::option, 0xffe9},
                                                   {ModifierFlag::control, 0xffeb}}};

quint32 keysymOf(quint16 keyCode) {
    for (const WaylandKeyboard::TypedKey& key : WaylandKeyboard::typedKeys)
        if (key.keyCode == keyCode)
            return key.keysym;
    return 0;
}

} // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(const QDBusConnection& bus) : bus(bus) {
    Portal::queryVersion(bus, interface, this, [this](uint found) {
        version = found;
        if (found == 0) {
            portalOffersKeyboard = false;
            return;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(
            Portal::service, Portal::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << interface << QStringLiteral("AvailableDeviceTypes");
        auto* watcher =
            new QDBusPendingCallWatcher(this->bus.asyncCall(get, propertyTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *watcher;
            portalOffersKeyboard =
                !reply.isError() && (reply.value().variant().toUInt() & keyboardDevice);
            Log::startup().info(QStringLiteral("Remote desktop portal version %1: %2")
                                    .arg(version)
                                    .arg(portalOffersKeyboard
                                             ? QStringLiteral("keys go through its keyboard, "
                                                              "once the user allows it")
                                             : QStringLiteral("no keyboard")));
        });
    });
}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard() = default;

bool RemoteDesktopKeyboard::available() const {
    return portalOffersKeyboard;
}

void RemoteDesktopKeyboard::requestPermission(const QString& restoreToken,
                                              SyntheticInput::PermissionAnswer answered) {
    if (state != KeystrokePermission::askFirst) {
        answered(state == KeystrokePermission::granted, restoreToken);
        return;
    }
    waiting.push_back(std::move(answered));
    if (waiting.size() > 1)
        return; // asked already
    PortalSession::create(
        bus, interface, {}, this,
        [this, restoreToken](std::unique_ptr<PortalSession> created,
                             const PortalRequest::Response& response) {
            if (!created) {
                Log::polish().error(
                    QStringLiteral("Remote desktop session not created: %1").arg(response.error));
                answer(false, {});
                return;
            }
            session = std::move(created);
            // Taken back by the user or ended by the desktop: asked again when next needed.
            session->onClosed = [this] {
                Log::polish().info(QStringLiteral("The remote desktop session was closed"));
                // Called from the session itself.
                session.release()->deleteLater();
                state = KeystrokePermission::askFirst;
            };
            selectDevices(restoreToken);
        });
}

void RemoteDesktopKeyboard::selectDevices(const QString& restoreToken) {
    QVariantMap options{{QStringLiteral("types"), keyboardDevice}};
    if (version >= persistingVersion) {
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        if (!restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), restoreToken);
    }
    PortalRequest::send(
        bus, interface, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(session->handle()))}, options, this,
        [this](const PortalRequest::Response& response) {
            if (response.outcome != PortalRequest::Outcome::success) {
                Log::polish().error(
                    QStringLiteral("Remote desktop keyboard not selected: %1").arg(response.error));
                answer(false, {});
                return;
            }
            start();
        });
}

void RemoteDesktopKeyboard::start() {
    // The user may take a while over the desktop's dialog: no time limit.
    PortalRequest::send(
        bus, interface, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session->handle())), QString()}, {}, this,
        [this](const PortalRequest::Response& response) {
            const uint devices = response.results.value(QStringLiteral("devices")).toUInt();
            const bool granted =
                response.outcome == PortalRequest::Outcome::success && (devices & keyboardDevice);
            if (!granted)
                Log::polish().info(QStringLiteral("Remote desktop keyboard not granted: %1")
                                       .arg(response.error.isEmpty()
                                                ? QStringLiteral("no keyboard given")
                                                : response.error));
            answer(granted, response.results.value(QStringLiteral("restore_token")).toString());
        },
        std::nullopt);
}

void RemoteDesktopKeyboard::answer(bool granted, const QString& restoreToken) {
    state = granted ? KeystrokePermission::granted : KeystrokePermission::refused;
    if (!granted)
        session.reset();
    for (const SyntheticInput::PermissionAnswer& answered : std::exchange(waiting, {}))
        answered(granted, granted ? restoreToken : QString());
}

void RemoteDesktopKeyboard::press(quint16 keyCode, bool keyDown, quint64 flags) {
    const quint32 keysym = keysymOf(keyCode);
    if (!session || !session->isOpen() || state != KeystrokePermission::granted || !keysym)
        return;
    // The modifiers go down before the key and come up after it.
    if (keyDown)
        for (const ModifierKey& modifier : modifierKeys)
            if (flags & modifier.flag)
                notify(modifier.keysym, true);
    notify(keysym, keyDown);
    if (!keyDown)
        for (auto modifier = modifierKeys.rbegin(); modifier != modifierKeys.rend(); ++modifier)
            if (flags & modifier->flag)
                notify(modifier->keysym, false);
}

void RemoteDesktopKeyboard::notify(quint32 keysym, bool pressed) {
    keysToSend.push_back({keysym, pressed});
    if (!keyUnanswered)
        sendNextKey();
}

void RemoteDesktopKeyboard::sendNextKey() {
    keyUnanswered = false;
    if (keysToSend.empty())
        return;
    if (!session || !session->isOpen()) {
        keysToSend.clear();
        return;
    }
    const Key key = keysToSend.front();
    keysToSend.pop_front();
    QDBusMessage call = QDBusMessage::createMethodCall(
        Portal::service, Portal::objectPath, interface, QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(QDBusObjectPath(session->handle())) << QVariantMap()
         << int(key.keysym) << uint(key.pressed ? 1 : 0);
    // One key at a time: the portal's front end handles each call on a thread of its own, so keys
    // sent together reach the desktop in any order (under load Ctrl+V arrived as Ctrl, Ctrl up, V,
    // which types a "v" over the selection). It answers a key once it has passed it on.
    keyUnanswered = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, keyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError())
            Log::polish().error(
                QStringLiteral("Remote desktop key not taken: %1").arg(watcher->error().message()));
        sendNextKey();
    });
}
