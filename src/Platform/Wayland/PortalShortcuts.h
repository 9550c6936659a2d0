#pragma once
// Global shortcuts through the desktop's portal (org.freedesktop.portal.GlobalShortcuts): one
// session for the run, made with the shortcuts already in its options, as KDE 5.27 reads them only
// there (handed only to BindShortcuts, they come back empty). What the desktop stored in an earlier
// run is asked with ListShortcuts; BindShortcuts, which on KDE also opens the desktop's shortcut
// settings, is sent only for shortcuts it does not know yet, or when the user asks for the
// proposed combinations again.

#include "Platform/HotKeys.h"
#include "Platform/Wayland/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <array>
#include <memory>
#include <optional>

class PortalShortcuts final : public QObject, public DesktopShortcuts {
    Q_OBJECT

public:
    // The desktops (XDG_CURRENT_DESKTOP) whose own portal backend binds global shortcuts. A portal
    // front end without the host registry (xdg-desktop-portal 1.16) hands an interface to any
    // installed backend when the desktop's own has none: KDE's then answers under sway or GNOME,
    // and binds keys that never reach it. Such a portal is believed only on these desktops.
    static constexpr std::array<const char*, 2> desktopsWithShortcuts{"KDE", "HYPRLAND"};

    // The shortcuts of the portal on `bus`, or null where the desktop offers none. Registers the
    // application's id first, and waits for the portal's answers.
    static std::unique_ptr<PortalShortcuts> connect(const QDBusConnection& bus);

    PortalShortcuts(const QDBusConnection& bus, uint version);
    ~PortalShortcuts() override;

    void setHandlers(Activated activated, Assigned assigned) override;
    void bind(const std::vector<Shortcut>& shortcuts, bool proposeAgain) override;
    std::vector<Assignment> assignments() const override { return assigned; }
    // ConfigureShortcuts came with the portal's version 2; it needs the session, which the
    // portal makes a moment after start.
    bool canOpenSettings() const override { return version >= 2; }
    void openSettings() override;

    // The portal's form of a combination (hot-key bits and a virtual key code): "CTRL+ALT+p";
    // none for a key it has no name for.
    static std::optional<QString> trigger(quint32 keyCode, quint32 modifiers);

private slots:
    void activated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);

private:
    static bool desktopHasItsOwnShortcuts();
    void createSession();
    void listShortcuts();
    void bindShortcuts();
    // The shortcuts of a successful answer to `call`; a failure goes to the log.
    void takeFrom(const QString& call, const PortalRequest::Response& response);
    // What the portal says it assigned (a(sa{sv})), of Quillet's shortcuts only.
    void take(const QVariant& shortcuts);

    QDBusConnection bus;
    uint version;
    Activated onActivated;
    Assigned onAssigned;
    std::vector<Shortcut> wanted;
    std::vector<Assignment> assigned;
    std::unique_ptr<PortalSession> session;
    bool creating = false;
    bool proposeOnceReady = false;
};
