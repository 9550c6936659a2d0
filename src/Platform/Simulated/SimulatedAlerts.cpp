/*
 * Each alert shown appends a record, whose end time and answer are filled in later by index. Modal
 * alerts use up the scripted answers and progress alerts the scripts, front first. A progress
 * alert may end through close() or pressCancel(), which meet in end(), where the first one wins.
 * Waiting runs the main queue, so posted work goes on while an alert is up.
 */
#include "Platform/Simulated/SimulatedAlerts.h"

#include "Platform/MainQueue.h"

#include <QtGlobal>

SimulatedProgressAlert::SimulatedProgressAlert(SimulatedAlerts& owner, Alert alert)
    : owner(owner), alert(std::move(alert)) {}

void SimulatedProgressAlert::runModal() {
    // A progress alert is shown at most once, and so has at most one record.
    if (record)
        return;
    record = owner.recordShown(alert, true);
    // Closed before it was shown: end() had no record to complete then, so it is completed here,
    // and no script is used up.
    if (ended) {
        owner.recordEnd(*record, std::nullopt);
        return;
    }
    if (!owner.progressScripts.empty()) {
        // Taken off the queue before it runs, so that a progress alert shown from within the
        // script gets the next one.
        const SimulatedAlerts::ProgressScript script = std::move(owner.progressScripts.front());
        owner.progressScripts.pop_front();
        script(*this);
    }
    // Patience counts from the script's return: if that is at 5 seconds, the user gives up at 35.
    const double giveUp = owner.queue.now() + SimulatedAlerts::progressPatience;
    while (!ended && owner.queue.now() < giveUp)
        owner.queue.runSlice(SimulatedAlerts::progressSlice);
    // Matters only when patience ran out; after any other ending, end() returns at once.
    pressCancel();
}

void SimulatedProgressAlert::close() {
    end(std::nullopt);
}

void SimulatedProgressAlert::pressCancel() {
    if (record)
        end(Alerts::firstButton);
}

void SimulatedProgressAlert::end(std::optional<int> answer) {
    if (ended)
        return;
    ended = true;
    if (record)
        owner.recordEnd(*record, answer);
}

SimulatedAlerts::SimulatedAlerts(MainQueue& queue) : queue(queue) {}

int SimulatedAlerts::runModal(const Alert& alert) {
    const std::size_t record = recordShown(alert, false);
    if (shownObserver)
        shownObserver(alert);
    Answer answer{firstButton, 0};
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    // An alert without buttons counts as having one, so only answer 0 passes; with two buttons, 0
    // and 1 do.
    const qsizetype buttonCount = std::max<qsizetype>(alert.buttons.size(), 1);
    if (answer.button < 0 || answer.button >= buttonCount)
        qFatal("A scripted answer names a button the alert does not have");
    if (answer.seconds > 0)
        queue.runSlice(answer.seconds);
    recordEnd(record, answer.button);
    return answer.button;
}

std::shared_ptr<ProgressAlert> SimulatedAlerts::makeProgressAlert(const QString& messageText,
                                                                  const QString& informativeText) {
    return std::make_shared<SimulatedProgressAlert>(
        *this,
        Alert{messageText, informativeText, AlertStyle::warning, {QStringLiteral("Cancel")}});
}

void SimulatedAlerts::answerNext(int button, double seconds) {
    answers.push_back({button, seconds});
}

void SimulatedAlerts::whileNextProgressShown(ProgressScript script) {
    progressScripts.push_back(std::move(script));
}

std::vector<Alert> SimulatedAlerts::shownAlerts() const {
    std::vector<Alert> alerts;
    for (const Shown& shown : records)
        alerts.push_back(shown.alert);
    return alerts;
}

std::size_t SimulatedAlerts::recordShown(const Alert& alert, bool isProgress) {
    const double now = queue.now();
    // The end time equals the start until recordEnd(). Callers get an index because further alerts
    // may reallocate the vector and would invalidate a reference.
    records.push_back({alert, isProgress, now, now, std::nullopt});
    return records.size() - 1;
}

void SimulatedAlerts::recordEnd(std::size_t record, std::optional<int> answer) {
    records[record].endedAt = queue.now();
    records[record].answer = answer;
}
