/*
 * Wires the application together at launch and keeps its shortcuts current. The polish coordinator
 * is the shared centre: the tray menu, the hot keys and the session-bus service all lead to it.
 * Launch claims the bus name before making the tray icon or the hot keys, so a second copy stops
 * without either. Afterwards a change of shortcut in the settings leads back to reloadHotKeys(),
 * which registers the whole set again.
 */
#include "Shell/AppDelegate.h"

#include "Core/Log.h"
#include "Core/NotificationCenter.h"
#include "Platform/Accessibility.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Settings/HotKeyManager.h"
#include "Settings/Settings.h"
#include "Shell/MenuBarController.h"
#include "Text/AppFocusTracker.h"
#include "Workflow/PolishCoordinator.h"
#include "Workflow/ServicePasteboard.h"

#include <QSystemTrayIcon>

// The second bus handler copies `polishCoordinator` while the members are being initialised, which
// follows their order of declaration, so that member has to be declared ahead of `servicesBus`.
// The first handler captures `this` and uses `servicesProvider` only when called.
AppDelegate::AppDelegate(Settings& settings, AppFocusTracker& focusTracker,
                         std::shared_ptr<EngineProvider> engineProvider)
    : settings(settings), focusTracker(focusTracker),
      polishCoordinator(
          std::make_shared<PolishCoordinator>(settings, focusTracker, std::move(engineProvider))),
      servicesBus(
          [this](const QString& text) -> std::optional<QString> {
              // This handler answers within the call rather than through the main queue, because
              // its return value is the reply: an error text, or nullopt when polishText() left
              // `error` empty.
              ServicePasteboard pasteboard(text);
              QString error;
              servicesProvider.polishText(pasteboard, std::nullopt, &error);
              return error.isEmpty() ? std::nullopt : std::optional(error);
          },
          [coordinator = polishCoordinator](ServicesBus::SelectionFlow flow) {
              // Exactly as a hot key: the flow starts once the call has been answered.
              Platform::mainQueue().post([coordinator, flow] {
                  if (flow == ServicesBus::SelectionFlow::preview)
                      coordinator->polishFromHotKey();
                  else
                      coordinator->polishInstant();
              });
          }) {}

AppDelegate::~AppDelegate() = default;

AppDelegate::Launch AppDelegate::applicationDidFinishLaunching(QDBusConnection bus) {
    focusTracker.start();
    // Set before the claim, since owning the name is what lets in calls that need the coordinator.
    servicesProvider.coordinator = polishCoordinator;
    // The bus name is the Services entry and the guard against a second copy at once; the desktop
    // needs no further announcement.
    switch (servicesBus.claim(bus)) {
    case ServicesBus::Claim::claimed:
        break;
    case ServicesBus::Claim::alreadyRunning:
        // Leaves before the tray icon, the hot keys and the observer exist, so the caller has to
        // act on this result; `hotKey` stays null.
        return Launch::alreadyRunning;
    case ServicesBus::Claim::noBus:
        Log::startup().error(QStringLiteral("No session bus: the Services entry is off, and "
                                            "nothing stops a second copy of Quillet"));
        break;
    }

    menuBarController = std::make_unique<MenuBarController>(*polishCoordinator, settings);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::startup().info(
            QStringLiteral("No system tray is available; the tray icon appears once one starts"));
    hotKey = std::make_unique<HotKeyManager>();
    // Needs the manager made just above, as reloadHotKeys() returns at once without one.
    reloadHotKeys();
    for (const KeyboardShortcut& shortcut :
         {settings.selectionShortcut(), settings.instantShortcut()})
        if (HotKeyManager::switchesLayout(shortcut.carbonModifiers))
            Log::startup().info(
                QStringLiteral("Shortcut %1 also switches the keyboard layout on this desktop")
                    .arg(shortcut.desktopDisplayString()));
    NotificationCenter::defaultCenter().addObserver(Settings::shortcutsChanged, this,
                                                    [this] { shortcutsChanged(); });
    // Asks the desktop once; every flow checks again and guides the user itself.
    Platform::accessibility().isProcessTrusted(Accessibility::TrustPrompt::ifUntrusted);
    return Launch::running;
}

void AppDelegate::reloadHotKeys() {
    if (!hotKey)
        return;
    // Without this the old combinations would stay active beside the new ones after a change.
    hotKey->unregisterAll();
    // The flows start one turn of the main queue later, never inside the hot-key dispatch.
    const HotKeyManager::Handler preview = [coordinator = polishCoordinator] {
        // The handler holds a shared pointer and gives the posted task a copy of its own, so the
        // coordinator is still alive when the task runs, even if the handler has been unregistered
        // meanwhile.
        Platform::mainQueue().post([coordinator] { coordinator->polishFromHotKey(); });
    };
    const HotKeyManager::Handler instantly = [coordinator = polishCoordinator] {
        Platform::mainQueue().post([coordinator] { coordinator->polishInstant(); });
    };
    const KeyboardShortcut selection = settings.selectionShortcut();
    const KeyboardShortcut instant = settings.instantShortcut();
    // Where the desktop does the binding, both shortcuts go over in one call, each with its ID and
    // description, and the return keeps the direct registration below from running as well.
    if (HotKeyManager::desktopBindsShortcuts()) {
        // Undo stays in the tray menu there.
        hotKey->bindThroughDesktop(
            {{HotKeyManager::previewShortcutID, HotKeyManager::previewShortcutDescription,
              selection, preview},
             {HotKeyManager::instantShortcutID, HotKeyManager::instantShortcutDescription, instant,
              instantly}});
        return;
    }
    hotKey->registerHotKey(selection.keyCode, selection.carbonModifiers, preview);
    hotKey->registerHotKey(instant.keyCode, instant.carbonModifiers, instantly);
    const KeyboardShortcut undo = settings.undoShortcut();
    hotKey->registerHotKey(undo.keyCode, undo.carbonModifiers, [coordinator = polishCoordinator] {
        Platform::mainQueue().post([coordinator] { coordinator->undoLastPolish(); });
    });
}

// The notification brings no word of which shortcut was written, so all are read and registered
// anew.
void AppDelegate::shortcutsChanged() {
    reloadHotKeys();
}

#include "moc_AppDelegate.cpp"
