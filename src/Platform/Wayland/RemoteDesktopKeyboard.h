#pragma once
// The keyboard of the remote desktop portal (org.freedesktop.portal.RemoteDesktop), which KDE and
// GNOME offer: keys go in as keysyms (NotifyKeyboardKeysym), whatever the layout. The session is a
// keyboard-only one, asked for the first time a key is needed, never before; KDE starts it without
// a dialog, GNOME asks the user in one. Once started it stays open for the rest of Quillet's
// session; a refusal holds for the session too. Where the portal can remember a grant (version 2),
// its restore token lets a later session start without asking again.

#include "Platform/Wayland/WaylandKeyboard.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <vector>

class PortalSession;

class RemoteDesktopKeyboard final : public QObject, public WaylandKeyboard {
public:
    // Looks up in the background whether the portal is there and offers a keyboard; asks nothing.
    explicit RemoteDesktopKeyboard(const QDBusConnection& bus);
    ~RemoteDesktopKeyboard() override;

    bool available() const override;
    void press(quint16 keyCode, bool keyDown, quint64 flags) override;
    KeystrokePermission permission() override { return state; }
    void requestPermission(const QString& restoreToken,
                           SyntheticInput::PermissionAnswer answered) override;

private:
    void selectDevices(const QString& restoreToken);
    void start();
    void answer(bool granted, const QString& restoreToken);
    void notify(quint32 keysym, bool pressed);
    void sendNextKey();

    QDBusConnection bus;
    // Until the portal has answered, it is taken to be there.
    bool portalOffersKeyboard = true;
    uint version = 0;
    KeystrokePermission state = KeystrokePermission::askFirst;
    std::unique_ptr<PortalSession> session;
    // The answers owed while a request runs.
    std::vector<SyntheticInput::PermissionAnswer> waiting;
    // The keys not sent yet, in order, and whether the portal is still to answer the last one.
    struct Key {
        quint32 keysym;
        bool pressed;
    };
    std::deque<Key> keysToSend;
    bool keyUnanswered = false;
};
