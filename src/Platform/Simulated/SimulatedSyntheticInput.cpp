/*
 * Plays the keyboard for tests on the queue's virtual clock. Posted keys are logged, and presses
 * go on to the workspace's frontmost application unless secure input is on. Holds are kept as
 * release times and compared with the clock on each query, so nothing has to run when one ends.
 * Permission answers come back through the queue.
 */
#include "Platform/Simulated/SimulatedSyntheticInput.h"

#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

namespace {
// Waits advance the clock in sums of slices that miss a named instant by rounding; a release is
// seen from the slice that reaches it within this margin.
constexpr double clockTolerance = 1e-9;
} // namespace

SimulatedSyntheticInput::SimulatedSyntheticInput(SimulatedMainQueue& queue,
                                                 SimulatedWorkspace& workspace)
    : queue(queue), workspace(workspace) {}

quint64 SimulatedSyntheticInput::modifierFlags() {
    const double now = queue.now();
    quint64 flags = 0;
    // A hold until 2.0 is over at 1.9999999999, since adding the margin passes 2.0; overlapping
    // holds combine their flags.
    for (const auto& key : held)
        if (now + clockTolerance < key.releasedAt)
            flags |= key.flags;
    return flags;
}

std::shared_ptr<KeyEventSource> SimulatedSyntheticInput::createEventSource() {
    return eventsUnavailable ? nullptr : std::make_shared<KeyEventSource>();
}

std::optional<KeyEvent>
SimulatedSyntheticInput::createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                        quint16 keyCode, bool keyDown) {
    if (!source)
        return std::nullopt;
    return KeyEvent{source, keyCode, keyDown, 0};
}

void SimulatedSyntheticInput::post(const KeyEvent& event) {
    postedKeys.push_back({event.keyCode, event.keyDown, event.flags, queue.now()});
    // Blocked presses and all releases end here, already logged.
    if (secureInput || !event.keyDown)
        return;
    // The handle is only the platform interface, so the simulated application is looked up by
    // process id.
    if (const auto frontmost = workspace.frontmostApplication())
        if (const auto application = workspace.application(frontmost->processId()))
            application->receiveKey(event.keyCode, event.flags);
}

void SimulatedSyntheticInput::hold(quint64 flags, double releasedAt) {
    held.push_back({flags, releasedAt});
}

void SimulatedSyntheticInput::askBeforeKeystrokes(std::optional<bool> answer, double after,
                                                  QString grantToken) {
    permission = KeystrokePermission::askFirst;
    permissionAnswer = answer;
    permissionAnswerDelay = after;
    permissionToken = std::move(grantToken);
}

void SimulatedSyntheticInput::requestKeystrokePermission(const QString& restoreToken,
                                                         PermissionAnswer answered) {
    requests.push_back(restoreToken);
    // An empty token never matches, even while no grant token is set.
    const bool restored = !restoreToken.isEmpty() && restoreToken == permissionToken;
    if (!restored)
        ++questions;
    // A question without an answer leaves the permission as it was and never calls back.
    if (!restored && !permissionAnswer)
        return;
    const bool granted = restored || *permissionAnswer;
    queue.postAfter(
        restored ? 0 : permissionAnswerDelay, [this, granted, answered = std::move(answered)] {
            // Set before the callback, so that keystrokePermission() already agrees with the
            // answer there.
            permission = granted ? KeystrokePermission::granted : KeystrokePermission::refused;
            answered(granted, granted ? permissionToken : QString());
        });
}
