/*
 * Carries a cancellation from one thread to handlers registered by others through one
 * mutex-guarded state, and builds the model's errors behind factory functions.
 */
#include "Platform/LanguageModel.h"

CancellationToken::CancellationToken() : state(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(state->mutex);
        if (state->cancelled)
            return;
        state->cancelled = true;
        // Taken out under the lock but run after it is released, so a handler may call back into
        // the token without deadlocking on the mutex.
        handlers.swap(state->handlers);
    }
    for (const auto& handler : handlers)
        handler();
}

bool CancellationToken::isCancelled() const {
    std::lock_guard lock(state->mutex);
    return state->cancelled;
}

void CancellationToken::onCancel(std::function<void()> handler) const {
    {
        std::lock_guard lock(state->mutex);
        if (!state->cancelled) {
            state->handlers.push_back(std::move(handler));
            return;
        }
    }
    // Reached only when cancellation came first: the handlers have been swapped out by then, so
    // one stored now would never run.
    handler();
}

LanguageModelError::LanguageModelError(Kind kind, QString description)
    : errorKind(kind), text(std::move(description)) {}

ErrorPtr LanguageModelError::guardrailViolation() {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const LanguageModelError>(new LanguageModelError(
        Kind::guardrailViolation,
        QStringLiteral("The request was blocked by the model's guardrails.")));
}

ErrorPtr LanguageModelError::other(const QString& description) {
    return std::shared_ptr<const LanguageModelError>(
        new LanguageModelError(Kind::other, description));
}
