/*
 * Runs one rewrite request against the on-device language model on a pool thread and turns its
 * result into stream events. The stream is handed back at once, while the worker checks for
 * cancellation, then availability, then asks a fresh session for the whole reply. Each path ends
 * the stream once, by finishing or failing it. Availability queries also use the pool, but their
 * answers come back through the main queue.
 */
#include "Engine/FoundationModelsEngine.h"

#include "Engine/PromptBuilder.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QThreadPool>

namespace {

// Reasons the user can act on get their own text; the other two leave the switch and share the
// closing message.
QString unavailableMessage(LanguageModel::UnavailableReason reason) {
    switch (reason) {
    case LanguageModel::UnavailableReason::appleIntelligenceNotEnabled:
        return QStringLiteral(
            "Apple Intelligence is turned off. Turn it on in System Settings \u203A Apple "
            "Intelligence & Siri.");
    case LanguageModel::UnavailableReason::modelNotReady:
        return QStringLiteral("Apple Intelligence is still preparing its on-device model. Try "
                              "again in a few minutes.");
    case LanguageModel::UnavailableReason::deviceNotEligible:
    case LanguageModel::UnavailableReason::other:
        break;
    }
    return QStringLiteral("Apple Intelligence isn't supported on this computer. Switch the engine "
                          "to Ollama from the tray icon.");
}

const QString safetyRefusalMessage = QStringLiteral(
    "Apple's on-device safety filter blocked this text. This can happen with wording related to "
    "security, fraud, or other sensitive topics \u2014 even in legitimate work content. Try "
    "rephrasing slightly, or try again.");

// The cast gives null for errors of another type, so those count as no violation and reach the
// user unchanged.
bool isGuardrailViolation(const Error& error) {
    const auto* modelError = dynamic_cast<const LanguageModelError*>(&error);
    return modelError && modelError->kind() == LanguageModelError::Kind::guardrailViolation;
}

// The whole request, on a worker thread.
void polish(LanguageModel& model, const QString& text, Tone tone,
            const StreamContinuation& continuation, const CancellationToken& token) {
    // A request dropped before its turn on the pool does no model work at all.
    if (token.isCancelled())
        return continuation.finish();
    if (const auto reason = model.availability().unavailableReason)
        return continuation.fail(EngineError::unavailable(unavailableMessage(*reason)));

    const auto session = model.makeSession(PromptBuilder::instructions(tone));
    const LanguageModelResponse response = session->respond(PromptBuilder::userPrompt(text), token);
    // Cancellation is tested first because it ends the stream normally, with no error shown; only
    // then is a guardrail refusal swapped for its own message.
    if (const ErrorPtr& error = response.error) {
        if (error->isCancellation())
            return continuation.finish();
        if (isGuardrailViolation(*error))
            return continuation.fail(EngineError::unavailable(safetyRefusalMessage));
        return continuation.fail(error);
    }

    // A reply of only whitespace, such as " \n", trims to nothing and fails as empty instead of
    // being yielded.
    const QString reply = response.content.trimmed();
    if (reply.isEmpty())
        return continuation.fail(EngineError::empty());
    continuation.yield(reply);
    continuation.finish();
}

} // namespace

FoundationModelsEngine::AppleIntelligenceStatus
FoundationModelsEngine::appleIntelligenceStatus(const LanguageModel::Availability& availability) {
    if (!availability.unavailableReason)
        return AppleIntelligenceStatus::available;
    // Reading the optional is valid here because the return above took the case without a reason.
    switch (*availability.unavailableReason) {
    case LanguageModel::UnavailableReason::appleIntelligenceNotEnabled:
        return AppleIntelligenceStatus::notEnabled;
    case LanguageModel::UnavailableReason::modelNotReady:
        return AppleIntelligenceStatus::modelNotReady;
    case LanguageModel::UnavailableReason::deviceNotEligible:
    case LanguageModel::UnavailableReason::other:
        break;
    }
    return AppleIntelligenceStatus::notEligible;
}

void FoundationModelsEngine::readAvailability(
    std::function<void(LanguageModel::Availability)> answer) {
    LanguageModel& model = Platform::languageModel();
    MainQueue& queue = Platform::mainQueue();
    QThreadPool::globalInstance()->start([&model, &queue, answer = std::move(answer)] {
        // The capture's initialiser runs on the worker, so the model is queried there and only the
        // finished value travels to the main queue.
        queue.post([answer, availability = model.availability()] { answer(availability); });
    });
}

QString FoundationModelsEngine::displayName() const {
    return QStringLiteral("Apple On-Device");
}

void FoundationModelsEngine::isAvailable(std::function<void(bool)> answer) const {
    readAvailability([answer = std::move(answer)](const LanguageModel::Availability& availability) {
        answer(availability.isAvailable());
    });
}

std::unique_ptr<EngineStream> FoundationModelsEngine::stream(const QString& text, Tone tone) const {
    StreamContinuation continuation;
    const CancellationToken token;
    // The cancel handler and the worker hold separate copies of the token, so cancelling works
    // only because copies share one state.
    auto stream = EngineStream::create(continuation, [token] { token.cancel(); });
    LanguageModel& model = Platform::languageModel();
    // Text is captured by value, since the caller's reference may be gone before the pool runs the
    // task.
    QThreadPool::globalInstance()->start([&model, text, tone, continuation, token] {
        polish(model, text, tone, continuation, token);
    });
    return stream;
}
