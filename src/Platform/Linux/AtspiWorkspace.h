#pragma once
// The workspace as the accessibility bus sees it, for desktops whose window manager tells other
// clients nothing (a Wayland compositor): the frontmost application is the one whose frame is
// active, followed through the `window:activate` and `window:deactivate` events and checked
// against the frame's `active` state. No client may raise another's window there, so activating
// is left to the compositor, which gives the focus back when Quillet's own window closes.

#include "Platform/Linux/AtspiRef.h"
#include "Platform/Workspace.h"

#include <QObject>

#include <vector>

class AtspiWorkspace final : public Workspace {
public:
    AtspiWorkspace();
    ~AtspiWorkspace() override;
    AtspiWorkspace(const AtspiWorkspace&) = delete;
    AtspiWorkspace& operator=(const AtspiWorkspace&) = delete;

    ApplicationHandle frontmostApplication() override;
    void observeActivations(ActivationObserver observer) override;
    // Always false: only the compositor moves the focus.
    bool activate(const RunningApplication& application) override;
    void yieldActivation(const RunningApplication& application) override;
    qint64 ownProcessId() override;
    std::optional<QString> ownBundleIdentifier() override;
    bool openURL(const QUrl& url) override;
    bool isTerminal(const RunningApplication& application) override;
    // None: the compositor's primary selection is not read here.
    std::optional<QString> selectionHeldBy(const RunningApplication& application) override;

private:
    static void onWindowEvent(AtspiEvent* event, void* self);
    // Connects to the accessibility bus on first use; false when it cannot be reached.
    bool connected();
    void frameActivated(AtspiRef frame);
    // The tracked frame while it is still active, else the active frame a walk finds.
    AtspiRef activeFrame();

    bool connectionTried = false;
    GObjectRef<AtspiEventListener> listener;
    AtspiRef active; // the frame of another application that was last activated
    qint64 lastActiveProcess = 0;
    std::vector<ActivationObserver> observers;
    QObject context; // runs the observers after the event that told of the change
};
