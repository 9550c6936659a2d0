#pragma once
// The on-device model in tests: availability and outcomes are scripted, and every session is kept
// with its instructions and prompts. Requests come from worker threads, so everything is locked.

#include "Platform/LanguageModel.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>

class SimulatedLanguageModel final : public LanguageModel {
public:
    struct SessionRecord {
        QString instructions;
        QStringList prompts;
    };

    SimulatedLanguageModel();
    // Wakes requests still waiting and waits for them to leave.
    ~SimulatedLanguageModel() override;
    // Control: ends every waiting and later request as cancelled.
    void close();

    Availability availability() const override;
    std::unique_ptr<LanguageModelSession> makeSession(const QString& instructions) override;

    // Control: available unless a reason is given.
    void setUnavailable(std::optional<UnavailableReason> reason);
    // Control: the outcome of the next request, in order. A request with nothing scripted waits
    // until an outcome is scripted or the request is cancelled.
    void scriptReply(const QString& content);
    void scriptError(ErrorPtr error);

    // Control: the sessions made so far, in order.
    std::vector<SessionRecord> sessions() const;
    // Control: requests that ended through their cancellation.
    int cancelledRequests() const;
    // Control: block in real time until a request waits for its outcome, or until none does. False
    // if `limit` passed first.
    bool waitForWaitingRequest(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    bool waitUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    class Session;

    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::optional<UnavailableReason> unavailableReason;
        std::deque<LanguageModelResponse> outcomes;
        std::vector<SessionRecord> sessions;
        int waiting = 0;
        int cancelled = 0;
        bool closing = false;
    };

    void script(LanguageModelResponse outcome);

    std::shared_ptr<State> state;
};
