#pragma once
// Wires the separate parts into the running tray application once the event loop is about to
// start, and owns them for the life of the process: the one coordinator, the Services entry, the
// tray menu and the two global shortcuts, which follow the settings.

#include "Workflow/ServicesBus.h"
#include "Workflow/ServicesProvider.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

class AppFocusTracker;
class EngineProvider;
class HotKeyManager;
class MenuBarController;
class PolishCoordinator;
class Settings;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class Launch { running, alreadyRunning };

    // Creates the coordinator and the Services provider over `settings` and `focusTracker`; the
    // engine provider, when given, replaces the one built over the settings.
    AppDelegate(Settings& settings, AppFocusTracker& focusTracker,
                std::shared_ptr<EngineProvider> engineProvider = nullptr);
    ~AppDelegate() override;

    // The launch wiring, on `bus`; stops before showing anything when another copy holds the
    // application's name there.
    Launch applicationDidFinishLaunching(QDBusConnection bus);
    // Registers both shortcuts afresh from the settings.
    void reloadHotKeys();

    MenuBarController* menuBar() const { return menuBarController.get(); }
    PolishCoordinator* coordinator() const { return polishCoordinator.get(); }

private:
    void shortcutsChanged();

    Settings& settings;
    AppFocusTracker& focusTracker;
    std::shared_ptr<PolishCoordinator> polishCoordinator;
    ServicesProvider servicesProvider;
    ServicesBus servicesBus;
    std::unique_ptr<MenuBarController> menuBarController;
    std::unique_ptr<HotKeyManager> hotKey;
};
