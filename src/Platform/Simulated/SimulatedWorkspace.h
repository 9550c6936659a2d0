#pragma once
// The simulated workspace: the applications that run, which one is frontmost, this process among
// them, and which URLs open.

#include "Platform/Simulated/SimulatedApplication.h"
#include "Platform/Workspace.h"

#include <QList>

#include <memory>
#include <vector>

class SimulatedMainQueue;
class SimulatedPasteboard;

class SimulatedWorkspace final : public Workspace {
public:
    static constexpr qint64 ownPid = 1;
    static constexpr const char* ownBundleId = "app.quillet.Quillet";

    SimulatedWorkspace(SimulatedMainQueue& queue, SimulatedPasteboard& pasteboard);

    ApplicationHandle frontmostApplication() override { return frontmost; }
    void observeActivations(ActivationObserver observer) override;
    bool isTerminal(const RunningApplication& application) override;
    std::optional<QString> selectionHeldBy(const RunningApplication& application) override;
    bool activate(const RunningApplication& application) override;
    void yieldActivation(const RunningApplication& application) override;
    qint64 ownProcessId() override { return ownPid; }
    std::optional<QString> ownBundleIdentifier() override {
        return QString::fromLatin1(ownBundleId);
    }
    bool openURL(const QUrl& url) override;

    // Control: launches an application (not frontmost yet).
    std::shared_ptr<SimulatedApplication> launch(std::optional<QString> bundleIdentifier,
                                                 std::optional<QString> localizedName);
    // Control: this process as the desktop lists it.
    const std::shared_ptr<SimulatedApplication>& ownApplication() const { return self; }
    // Control: the user brings `application` to the front and observers hear of it; with null,
    // no application is frontmost any more.
    void bringToFront(std::shared_ptr<SimulatedApplication> application);
    // Control: an activation notification that does not say which application it was.
    void announceUnnamedActivation();
    // Control: opening `url` fails.
    void failToOpen(const QUrl& url) { unopenable.append(url); }

    // Inspection.
    const QList<QUrl>& openAttempts() const { return attempts; }
    const std::vector<qint64>& yieldedTo() const { return yields; }
    std::shared_ptr<SimulatedApplication> application(qint64 processId) const;

private:
    void announce(const ApplicationHandle& application);

    SimulatedMainQueue& queue;
    SimulatedPasteboard& pasteboard;
    std::vector<std::shared_ptr<SimulatedApplication>> applications;
    std::shared_ptr<SimulatedApplication> self;
    std::shared_ptr<SimulatedApplication> frontmost;
    std::vector<ActivationObserver> observers;
    QList<QUrl> unopenable;
    QList<QUrl> attempts;
    std::vector<qint64> yields;
    qint64 nextPid = 100;
};
