#pragma once
// Alerts that a test answers. Every alert shown is recorded, in order, with its four properties and
// when it was shown and ended on the main queue's clock. A modal alert takes the next scripted
// answer, or the first button at once when none is scripted. A progress alert runs the test's
// script for it, then serves the main queue until code closes it.

#include "Platform/Alerts.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class MainQueue;
class SimulatedAlerts;

class SimulatedProgressAlert final : public ProgressAlert {
public:
    SimulatedProgressAlert(SimulatedAlerts& owner, Alert alert);

    void runModal() override;
    void close() override;

    // Control: true once the alert has ended, by the user or by code.
    bool hasEnded() const { return ended; }
    // Control: the user presses Cancel; does nothing unless the alert is shown.
    void pressCancel();

private:
    void end(std::optional<int> answer);

    SimulatedAlerts& owner;
    Alert alert;
    std::optional<std::size_t> record; // set while shown and after
    bool ended = false;
};

class SimulatedAlerts final : public Alerts {
public:
    struct Shown {
        Alert alert;
        bool isProgress = false;
        double shownAt = 0;
        double endedAt = 0;
        // The chosen button; none for a progress alert that code closed, or any alert still shown.
        std::optional<int> answer;
    };
    // What the user does while a progress alert is shown. It may serve the main queue (for as long
    // as it likes) and may press Cancel.
    using ProgressScript = std::function<void(SimulatedProgressAlert&)>;

    // How long an unattended progress alert waits for code to close it before the user gives up
    // and presses Cancel, so that a test never hangs.
    static constexpr double progressPatience = 30;
    static constexpr double progressSlice = 0.01;

    explicit SimulatedAlerts(MainQueue& queue);

    int runModal(const Alert& alert) override;
    std::shared_ptr<ProgressAlert> makeProgressAlert(const QString& messageText,
                                                     const QString& informativeText) override;

    // Control: the next unanswered modal alert is answered with `button` after `seconds` of
    // reading, during which the main queue runs.
    void answerNext(int button, double seconds = 0);
    // Control: runs `script` while the next progress alert is shown.
    void whileNextProgressShown(ProgressScript script);
    // Control: calls `observe` as each modal alert shows, before it is answered, so a test can see
    // the state the user sees it in.
    void whenShown(std::function<void(const Alert&)> observe) {
        shownObserver = std::move(observe);
    }
    // Control: every alert shown so far, oldest first.
    const std::vector<Shown>& shown() const { return records; }
    // Control: the alerts alone, oldest first.
    std::vector<Alert> shownAlerts() const;

private:
    struct Answer {
        int button;
        double seconds;
    };

    std::size_t recordShown(const Alert& alert, bool isProgress);
    void recordEnd(std::size_t record, std::optional<int> answer);

    MainQueue& queue;
    std::vector<Shown> records;
    std::deque<Answer> answers;
    std::deque<ProgressScript> progressScripts;
    std::function<void(const Alert&)> shownObserver;

    friend class SimulatedProgressAlert;
};
