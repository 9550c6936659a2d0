#pragma once
// Wires the separate parts into the running tray application once the event loop is about to
// start, and owns them for the life of the process.

#include "ServicesBus.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

class MenuBarController;
class Settings;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class Launch { running, alreadyRunning };

    explicit AppDelegate(Settings& settings);
    ~AppDelegate() override;

    // Sets everything up on `bus`; stops before showing anything when another copy holds the
    // application's name there.
    Launch applicationDidFinishLaunching(QDBusConnection bus);

    MenuBarController* menuBar() const { return menuBarController.get(); }

private:
    Settings& settings;
    ServicesBus servicesBus;
    std::unique_ptr<MenuBarController> menuBarController;
};
