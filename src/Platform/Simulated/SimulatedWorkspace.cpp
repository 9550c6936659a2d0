/*
 * Keeps the applications of a simulated desktop, with this process listed from the start but not
 * in front. Queries about a platform handle find the simulated application by process id, and an
 * unknown id gives false or nothing. The front changes through bringToFront(), which activate()
 * shares with tests, and observers are told after the change. URL attempts and yields are only
 * logged.
 */
#include "Platform/Simulated/SimulatedWorkspace.h"

SimulatedWorkspace::SimulatedWorkspace(SimulatedMainQueue& queue, SimulatedPasteboard& pasteboard)
    : queue(queue), pasteboard(pasteboard),
      self(std::make_shared<SimulatedApplication>(ownPid, QString::fromLatin1(ownBundleId),
                                                  QStringLiteral("Quillet"), queue, pasteboard)) {
    applications.push_back(self);
}

void SimulatedWorkspace::observeActivations(ActivationObserver observer) {
    observers.push_back(std::move(observer));
}

bool SimulatedWorkspace::isTerminal(const RunningApplication& application) {
    const auto known = this->application(application.processId());
    return known && known->isTerminal();
}

std::optional<QString> SimulatedWorkspace::selectionHeldBy(const RunningApplication& application) {
    const auto known = this->application(application.processId());
    return known ? known->heldSelection() : std::nullopt;
}

// True means the target runs, not that it came to the front: requestActivation() may decline, and
// then the front stays as it was.
bool SimulatedWorkspace::activate(const RunningApplication& application) {
    const auto target = this->application(application.processId());
    if (!target || target->isTerminated())
        return false;
    if (target->requestActivation())
        bringToFront(target);
    return true;
}

void SimulatedWorkspace::yieldActivation(const RunningApplication& application) {
    yields.push_back(application.processId());
}

// Failed attempts are logged too.
bool SimulatedWorkspace::openURL(const QUrl& url) {
    attempts.append(url);
    return !unopenable.contains(url);
}

std::shared_ptr<SimulatedApplication>
SimulatedWorkspace::launch(std::optional<QString> bundleIdentifier,
                           std::optional<QString> localizedName) {
    // Ids count up from 100, clear of this process's 1. Applications are never taken off the list,
    // so an id can still be found after termination.
    auto launched = std::make_shared<SimulatedApplication>(
        nextPid++, std::move(bundleIdentifier), std::move(localizedName), queue, pasteboard);
    applications.push_back(launched);
    return launched;
}

void SimulatedWorkspace::bringToFront(std::shared_ptr<SimulatedApplication> application) {
    // Set before observers run, so that they see the new front application; null clears it without
    // telling them.
    frontmost = std::move(application);
    if (frontmost)
        announce(frontmost);
}

void SimulatedWorkspace::announceUnnamedActivation() {
    announce(nullptr);
}

std::shared_ptr<SimulatedApplication> SimulatedWorkspace::application(qint64 processId) const {
    for (const auto& candidate : applications)
        if (candidate->processId() == processId)
            return candidate;
    return nullptr;
}

void SimulatedWorkspace::announce(const ApplicationHandle& application) {
    // Observers may register more observers while they run.
    const auto current = observers;
    for (const auto& observer : current)
        observer(application);
}
