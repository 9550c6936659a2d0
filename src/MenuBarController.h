#pragma once
// The tray icon and its menu, the application's only permanent presence: the wand shows whether a
// replace-now run is working, and the menu, rebuilt from the settings each time it opens, switches
// the engine and the default tone and opens the desktop's accessibility settings.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class Settings;

class MenuBarController : public QObject {
    Q_OBJECT

public:
    explicit MenuBarController(Settings& settings);

    QSystemTrayIcon& statusItem() { return trayIcon; }
    QMenu& menu() { return trayMenu; }

    // Switches the wand between its idle and its busy look.
    void showBusy(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void menuNeedsUpdate();
    QAction* engineMenuItem();
    QAction* toneMenuItem();
    void selectEngine(const QAction& item);
    void selectTone(const QAction& item);
    void openAccessibility();

    QSystemTrayIcon trayIcon;
    Settings& settings;
    QIcon idleImage;
    QIcon busyImage;
    QMenu trayMenu;
};
