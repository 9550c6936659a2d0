#pragma once
// The workspace of an EWMH window manager: the frontmost application is the one owning
// _NET_ACTIVE_WINDOW, activations are that property changing on the root window, and activating
// asks the window manager as a pager would. Under XWayland, where the property names no window
// while a Wayland window has the focus, another workspace (accessibility's) may answer then.
// PRIMARY is read through the clipboard service, which stays clear of owners that do not answer.

#include "Platform/Linux/X11Connection.h"
#include "Platform/Workspace.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class QtPasteboard;

class X11Workspace final : public Workspace, private QAbstractNativeEventFilter {
public:
    // `pasteboard` outlives the workspace. `whenNoWindowIsActive` answers for the frontmost
    // application, and tells of activations too, while _NET_ACTIVE_WINDOW names no window.
    explicit X11Workspace(QtPasteboard& pasteboard,
                          std::unique_ptr<Workspace> whenNoWindowIsActive = nullptr);
    ~X11Workspace() override;

    ApplicationHandle frontmostApplication() override;
    void observeActivations(ActivationObserver observer) override;
    bool isTerminal(const RunningApplication& application) override;
    std::optional<QString> selectionHeldBy(const RunningApplication& application) override;
    bool activate(const RunningApplication& application) override;
    void yieldActivation(const RunningApplication& application) override;
    qint64 ownProcessId() override;
    std::optional<QString> ownBundleIdentifier() override;
    bool openURL(const QUrl& url) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    ApplicationHandle askFrontmost();
    void activeWindowChanged();

    QtPasteboard& pasteboard;
    std::unique_ptr<Workspace> fallback;
    std::vector<ActivationObserver> observers;
    qint64 lastActiveProcess = 0;
    // The application of the active window, as last read for it.
    X11::WindowId frontWindow = 0;
    ApplicationHandle frontApplication;
    // The answer given in this pass of the main loop, if any.
    std::optional<ApplicationHandle> answeredInPass;
    QObject context; // runs the observers after the event that told of the change
};
