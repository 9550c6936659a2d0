#pragma once
// A desktop portal of the test's own on a private bus, for the Wayland backend's portal clients:
// the global shortcuts (what is bound per application, presses, changes the user made) and the
// remote desktop's keyboard (whose keys it holds until the test passes them on, as a front end
// that handles each call on a thread of its own may, in any order).

#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaType>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

// A shortcut as a portal sends it, a(sa{sv}).
struct SentShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(SentShortcut)

// A private bus that starts no services: the desktop's real portal, installed here, would
// otherwise answer in place of the test's.
class BusWithoutServices {
public:
    PrivateSessionBus& operator*() { return bus; }
    PrivateSessionBus* operator->() { return &bus; }

private:
    QTemporaryDir folder;
    PrivateSessionBus bus{PrivateSessionBus::writeConfig(folder.path())};
};

// The portal on its own connection, answering from a thread of its own (the client's first
// question blocks the main thread). It keeps per application what was bound, as a desktop does.
class FakePortal {
public:
    struct Options {
        uint version = 1;
        // Takes the shortcuts from CreateSession's options, as KDE 5.27 does.
        bool readsCreateSessionShortcuts = false;
        // What an earlier run left bound: id to trigger.
        std::map<QString, QString> stored;
        // The code of every Response; none sends none.
        std::optional<uint> responseCode = 0;
        // A front end that picks its backends by desktop (xdg-desktop-portal 1.18 and later).
        bool hostRegistry = true;
        // The remote desktop's AvailableDeviceTypes, all of which Start grants.
        uint deviceTypes = 0;
    };
    // A key of NotifyKeyboardKeysym.
    struct Key {
        int keysym;
        bool pressed;
        bool operator==(const Key&) const = default;
        // For the test's output: "0xffe3 down".
        friend std::ostream& operator<<(std::ostream& out, const Key& key) {
            return out << std::hex << std::showbase << key.keysym << std::dec
                       << (key.pressed ? " down" : " up");
        }
    };

    FakePortal(PrivateSessionBus& bus, Options options);
    ~FakePortal();

    // The methods called, in order ("Register", "Get", "CreateSession", ...).
    QStringList calls() const;
    QString sessionHandle() const;
    // What the portal announces: a press, or a change the user made in the desktop's settings.
    void activate(const QString& handle, const QString& id);
    void announce(const QString& handle, const QVariant& shortcuts);
    static QVariant list(const std::map<QString, QString>& triggers);

    // Passes the keys it holds on to the desktop, the last one first, and answers their calls.
    void passOnHeldKeys();
    // The keys passed on so far, in the order the desktop got them.
    std::vector<Key> keysPassedOn() const;

private:
    class Responder : public QDBusVirtualObject {
    public:
        explicit Responder(FakePortal& portal) : portal(portal) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override;

    private:
        FakePortal& portal;
    };

    void answer(const QDBusMessage& message);
    // Binds what is proposed, keeping what is bound already.
    void store(const QVariant& proposed);

    QDBusConnection connection;
    mutable std::mutex mutex;
    Options options;
    QStringList called;
    QString session;
    std::vector<std::pair<Key, QDBusMessage>> heldKeys;
    std::vector<Key> passedOn;
    QThread thread;
    Responder responder;
};
