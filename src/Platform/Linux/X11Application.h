#pragma once
// An application as the X11 desktop shows it: the process behind a window (_NET_WM_PID) and its
// identity in the system's reverse-DNS vocabulary. The identity is the desktop-file id where the
// application names one (a Flatpak id, GTK's application id, KDE's desktop file), else its window
// class, else the name its process was started by; well-known applications are mapped onto the
// identifiers the system knows them by.

#include "Platform/Linux/X11Connection.h"
#include "Platform/Workspace.h"

class X11Application final : public RunningApplication {
public:
    // The application of `window`; null when the window does not say which process it belongs to.
    static ApplicationHandle ofWindow(X11::WindowId window);
    // The application of process `pid`, which names itself by `identity` (a window's class, its
    // name on the accessibility bus) and is shown as `name`; either may be absent, and so may
    // `instanceName`, the window's other name (WM_CLASS's instance).
    static ApplicationHandle ofProcess(qint64 pid, const std::optional<QString>& identity,
                                       const std::optional<QString>& name,
                                       const std::optional<QString>& instanceName = std::nullopt);
    // The system's identifier for a desktop-file id or window class.
    static QString systemIdentifier(const QString& identity);
    static QString ownIdentifier();

    qint64 processId() const override { return pid; }
    std::optional<QString> bundleIdentifier() const override { return identifier; }
    std::optional<QString> localizedName() const override { return name; }
    bool isTerminated() const override;
    // Whether any of the names it goes by (identity, window class and instance, command name) is
    // a terminal's: xterm started with a class of its own keeps its instance and command names.
    bool isNamedAsTerminal() const { return namedAsTerminal; }

private:
    X11Application(qint64 pid, std::optional<QString> identifier, std::optional<QString> name,
                   bool namedAsTerminal);

    qint64 pid;
    std::optional<QString> identifier;
    std::optional<QString> name;
    bool namedAsTerminal;
    // Tells this process from a later one that reuses its id.
    QByteArray startTime;
};
