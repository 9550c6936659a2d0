/*
 * Claims the bus first and builds the menu bar controller only when no other copy holds the claim,
 * so menuBar() stays null until then and after alreadyRunning.
 */
#include "AppDelegate.h"

#include "Log.h"
#include "MenuBarController.h"
#include "Settings.h"

#include <QSystemTrayIcon>

AppDelegate::AppDelegate(Settings& settings)
    : settings(settings), servicesBus([](const QString& text) -> std::optional<QString> {
          if (text.isEmpty())
              return QStringLiteral("No text was selected.");
          return std::nullopt;
      }) {}

AppDelegate::~AppDelegate() = default;

AppDelegate::Launch AppDelegate::applicationDidFinishLaunching(QDBusConnection bus) {
    switch (servicesBus.claim(bus)) {
    case ServicesBus::Claim::claimed:
        break;
    case ServicesBus::Claim::alreadyRunning:
        return Launch::alreadyRunning;
    case ServicesBus::Claim::noBus:
        // A missing bus is logged but does not stop the launch: the controller is still built and
        // the result is still running.
        Log::startup().error(QStringLiteral("No session bus: the Services entry is off, and "
                                            "nothing stops a second copy of Quillet"));
        break;
    }

    menuBarController = std::make_unique<MenuBarController>(settings);
    // This check only writes a log line; the controller already exists by now, with or without a
    // tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::startup().info(
            QStringLiteral("No system tray is available; the tray icon appears once one starts"));
    return Launch::running;
}
