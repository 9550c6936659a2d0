#pragma once
// The simulated keyboard: modifiers the user holds until given virtual times, secure keyboard
// entry, and a log of every posted key. A Command keystroke that is not blocked reaches the
// frontmost application at once.

#include "Platform/SyntheticInput.h"

#include <limits>
#include <vector>

class SimulatedMainQueue;
class SimulatedWorkspace;

class SimulatedSyntheticInput final : public SyntheticInput {
public:
    struct PostedKey {
        quint16 keyCode;
        bool keyDown;
        quint64 flags;
        double time;
    };

    SimulatedSyntheticInput(SimulatedMainQueue& queue, SimulatedWorkspace& workspace);

    quint64 modifierFlags() override;
    std::shared_ptr<KeyEventSource> createEventSource() override;
    std::optional<KeyEvent> createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                           quint16 keyCode, bool keyDown) override;
    void post(const KeyEvent& event) override;
    bool isSecureInputEnabled() override { return secureInput; }
    KeystrokePermission keystrokePermission() override { return permission; }
    void requestKeystrokePermission(const QString& restoreToken,
                                    PermissionAnswer answered) override;

    // Control: the user holds `flags` until virtual time `releasedAt` (for good by default).
    void hold(quint64 flags, double releasedAt = std::numeric_limits<double>::infinity());
    void setSecureInput(bool on) { secureInput = on; }
    // Control: no event source can be made, so no event either.
    void setEventsUnavailable(bool unavailable) { eventsUnavailable = unavailable; }

    // Control: the desktop asks the user before it takes keys, and the user answers `answer`
    // `after` seconds of virtual time later (never, without an answer). A grant comes with
    // `grantToken`; a request with that token is granted at once without asking.
    void askBeforeKeystrokes(std::optional<bool> answer, double after, QString grantToken = {});

    // Inspection: the token each request to let keys be posted came with, in order.
    const std::vector<QString>& permissionRequests() const { return requests; }
    // Inspection: how often the user was asked (a request with the grant's token asks nothing).
    int permissionQuestions() const { return questions; }
    // Inspection: every posted key, in order, with the virtual time it was posted at.
    const std::vector<PostedKey>& posted() const { return postedKeys; }

private:
    struct Held {
        quint64 flags;
        double releasedAt;
    };

    SimulatedMainQueue& queue;
    SimulatedWorkspace& workspace;
    std::vector<Held> held;
    std::vector<PostedKey> postedKeys;
    bool secureInput = false;
    bool eventsUnavailable = false;
    KeystrokePermission permission = KeystrokePermission::granted;
    std::optional<bool> permissionAnswer;
    double permissionAnswerDelay = 0;
    QString permissionToken;
    std::vector<QString> requests;
    int questions = 0;
};
