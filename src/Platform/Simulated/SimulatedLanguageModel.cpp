/*
 * Blocks each request on a condition variable until an outcome is scripted, its token is cancelled
 * or the model closes. The model and its sessions share one State, guarded by its mutex, and each
 * change that a waiter tests is followed by a notification on `changed`. Outcomes form a single
 * queue for all sessions, so whichever request gets the lock first takes the front one.
 */
#include "Platform/Simulated/SimulatedLanguageModel.h"

class SimulatedLanguageModel::Session final : public LanguageModelSession {
public:
    Session(std::shared_ptr<State> state, std::size_t index)
        : state(std::move(state)), index(index) {}

    LanguageModelResponse respond(const QString& prompt, const CancellationToken& token) override {
        // The callback holds the state weakly, so a token that keeps it after the request has
        // ended does not keep the state alive.
        std::weak_ptr<State> weakState = state;
        token.onCancel([weakState] {
            if (auto woken = weakState.lock()) {
                // Taking the mutex before notifying keeps the wake-up from falling between a
                // waiter's test and its sleep, where it would be lost.
                std::lock_guard lock(woken->mutex);
                woken->changed.notify_all();
            }
        });

        // Locked only after onCancel has returned: the callback takes this same non-recursive
        // mutex and would deadlock if it ran during registration with the lock held.
        std::unique_lock lock(state->mutex);
        // The record is reached by index because the vector may reallocate when another session is
        // made.
        state->sessions[index].prompts << prompt;
        ++state->waiting;
        state->changed.notify_all();
        state->changed.wait(lock, [&] {
            return !state->outcomes.empty() || token.isCancelled() || state->closing;
        });
        --state->waiting;
        state->changed.notify_all();
        // A cancelled request leaves a scripted outcome in the queue for the next request.
        if (!state->outcomes.empty() && !token.isCancelled()) {
            LanguageModelResponse outcome = std::move(state->outcomes.front());
            state->outcomes.pop_front();
            return outcome;
        }
        ++state->cancelled;
        return {{}, std::make_shared<CancellationError>()};
    }

private:
    std::shared_ptr<State> state;
    std::size_t index;
};

SimulatedLanguageModel::SimulatedLanguageModel() : state(std::make_shared<State>()) {}

SimulatedLanguageModel::~SimulatedLanguageModel() {
    // Closing comes first, or a request with nothing scripted would keep `waiting` above zero and
    // the wait below would not end.
    close();
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->waiting == 0; });
}

void SimulatedLanguageModel::close() {
    std::lock_guard lock(state->mutex);
    state->closing = true;
    state->changed.notify_all();
}

LanguageModel::Availability SimulatedLanguageModel::availability() const {
    std::lock_guard lock(state->mutex);
    return {state->unavailableReason};
}

std::unique_ptr<LanguageModelSession>
SimulatedLanguageModel::makeSession(const QString& instructions) {
    std::lock_guard lock(state->mutex);
    state->sessions.push_back({instructions, {}});
    return std::make_unique<Session>(state, state->sessions.size() - 1);
}

void SimulatedLanguageModel::setUnavailable(std::optional<UnavailableReason> reason) {
    std::lock_guard lock(state->mutex);
    state->unavailableReason = reason;
}

void SimulatedLanguageModel::scriptReply(const QString& content) {
    script({content, nullptr});
}

void SimulatedLanguageModel::scriptError(ErrorPtr error) {
    script({{}, std::move(error)});
}

void SimulatedLanguageModel::script(LanguageModelResponse outcome) {
    std::lock_guard lock(state->mutex);
    state->outcomes.push_back(std::move(outcome));
    // All waiters are woken because requests and the test's own waits share this condition
    // variable; waking just one could pick a thread whose condition does not hold.
    state->changed.notify_all();
}

std::vector<SimulatedLanguageModel::SessionRecord> SimulatedLanguageModel::sessions() const {
    std::lock_guard lock(state->mutex);
    return state->sessions;
}

int SimulatedLanguageModel::cancelledRequests() const {
    std::lock_guard lock(state->mutex);
    return state->cancelled;
}

bool SimulatedLanguageModel::waitForWaitingRequest(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, limit, [&] { return state->waiting > 0; });
}

bool SimulatedLanguageModel::waitUntilIdle(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, limit, [&] { return state->waiting == 0; });
}
