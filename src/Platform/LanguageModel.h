#pragma once
// The desktop's on-device language model: whether it can be used, and single-turn sessions that
// answer a prompt with the whole reply at once. Requests block, so they are made off the main
// thread.

#include "Core/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Stops a blocking request from another thread. Copies share one state; cancelling is final.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Runs `handler` once on cancellation, on the cancelling thread, or at once if already
    // cancelled. A request that waits registers here to be woken.
    void onCancel(std::function<void()> handler) const;

private:
    struct State {
        std::mutex mutex;
        bool cancelled = false;
        std::vector<std::function<void()>> handlers;
    };
    std::shared_ptr<State> state;
};

// An error of the model itself; a refusal by its safety guardrails is told apart from the rest.
class LanguageModelError final : public Error {
public:
    enum class Kind { guardrailViolation, other };

    static ErrorPtr guardrailViolation();
    static ErrorPtr other(const QString& description);

    Kind kind() const { return errorKind; }
    QString description() const override { return text; }

private:
    LanguageModelError(Kind kind, QString description);

    Kind errorKind;
    QString text;
};

// The outcome of one request: the whole reply, or the error that ended it.
struct LanguageModelResponse {
    QString content;
    ErrorPtr error; // set when the request failed; a cancelled request fails with a cancellation
};

// One conversation with fixed instructions.
class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;
    // Sends `prompt` with the model's default generation options and blocks until the whole reply
    // is there or `token` is cancelled.
    virtual LanguageModelResponse respond(const QString& prompt,
                                          const CancellationToken& token) = 0;
};

class LanguageModel {
public:
    // Why the model cannot be used; `other` stands for any reason the desktop adds.
    enum class UnavailableReason {
        deviceNotEligible,
        appleIntelligenceNotEnabled,
        modelNotReady,
        other
    };

    struct Availability {
        std::optional<UnavailableReason> unavailableReason; // none when available

        bool isAvailable() const { return !unavailableReason; }
        bool operator==(const Availability&) const = default;
    };

    virtual ~LanguageModel() = default;

    // The availability of the default model. Safe from any thread.
    virtual Availability availability() const = 0;
    // A session on a general-purpose model whose guardrails permit transforming the user's own
    // text, with `instructions` as its system instructions. Safe from any thread.
    virtual std::unique_ptr<LanguageModelSession> makeSession(const QString& instructions) = 0;
};
