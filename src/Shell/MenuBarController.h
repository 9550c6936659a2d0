#pragma once
// The tray icon and its menu, the application's only permanent presence. The menu starts both
// polish flows, undoes the last one and polishes the clipboard, switches the engine, its server's
// model and the default tone, opens the Tones, Shortcuts and Engine Settings windows, reports the
// on-device model's status, opens the accessibility settings, checks for updates and quits. It is
// rebuilt from the settings each time it opens, so it always shows the current values. The wand
// shows whether an instant run is working.

#include "Core/BusyCount.h"
#include "Engine/ModelServer.h"
#include "Settings/Settings.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class PolishCoordinator;

class MenuBarController : public QObject {
    Q_OBJECT

public:
    // Takes over the coordinator's busy reports for the icon.
    MenuBarController(PolishCoordinator& coordinator, Settings& settings);

    QSystemTrayIcon& statusItem() { return trayIcon; }
    QMenu& menu() { return trayMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void menuNeedsUpdate();
    // Adds an item that calls `action` once the menu is done with the click.
    QAction* addItem(const QString& title, void (MenuBarController::*action)());
    QAction* engineMenuItem();
    // The models of the chosen engine's server, listed in the background: "Loading…" until then,
    // the engine's error text greyed when the server does not answer.
    QAction* modelMenuItem(QMenu& parent);
    void showModels(QMenu& models, Settings::EngineChoice choice,
                    const ModelServer::Listing& listing);
    QAction* toneMenuItem();
    void showBusy(bool busy);

    void polishClipboard();
    void polishSelection();
    void polishInstant();
    void undoLastPolish();
    void selectEngine(const QAction& item);
    void selectTone(const QAction& item);
    void openTones();
    void openShortcuts();
    void openEngineSettings();
    void showModelStatus();
    void openAccessibility();
    void checkForUpdates();

    QSystemTrayIcon trayIcon;
    PolishCoordinator& coordinator;
    Settings& settings;
    QIcon idleImage;
    QIcon busyImage;
    BusyCount busyCount;
    QMenu trayMenu;
};
