#include "Engine/PolishEngine.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QPointer>

#include <mutex>

EngineError::EngineError(Kind kind, QString message, qint64 status)
    : errorKind(kind), unavailableMessage(std::move(message)), httpStatus(status) {}

ErrorPtr EngineError::unavailable(const QString& message) {
    return std::shared_ptr<const EngineError>(new EngineError(Kind::unavailable, message, 0));
}

ErrorPtr EngineError::http(qint64 statusCode) {
    return std::shared_ptr<const EngineError>(new EngineError(Kind::http, {}, statusCode));
}

ErrorPtr EngineError::empty() {
    return std::shared_ptr<const EngineError>(new EngineError(Kind::empty, {}, 0));
}

QString EngineError::description() const {
    switch (errorKind) {
    case Kind::unavailable:
        return unavailableMessage;
    case Kind::http:
        return QStringLiteral("The local model request failed (HTTP %1).").arg(httpStatus);
    case Kind::empty:
        return QStringLiteral("The model returned no text.");
    }
    Q_UNREACHABLE();
}

struct EngineStream::State {
    // The queue of the thread that created the stream: a producer on another thread delivers
    // through it without looking up the installed desktop, which may change meanwhile.
    MainQueue& deliveryQueue = Platform::mainQueue();
    std::atomic<bool> cancelled = false;
    // Set once an end has been handed to the queue, so nothing is delivered after it.
    std::atomic<bool> endQueued = false;
    // The newest snapshot not yet delivered. Each snapshot holds the whole rewrite, so a newer one
    // replaces it and a consumer slower than its producer only misses snapshots it would have
    // replaced anyway: at most one waits per stream, however fast the producer.
    std::mutex pendingLock;
    std::optional<QString> pendingSnapshot;
    // Read and written on the main thread only.
    QPointer<EngineStream> stream;
    std::function<void()> onTermination;
};

EngineStream::EngineStream(std::shared_ptr<State> state) : state(std::move(state)) {}

EngineStream::~EngineStream() {
    cancel();
}

std::unique_ptr<EngineStream> EngineStream::create(StreamContinuation& continuation,
                                                   std::function<void()> onTermination) {
    auto state = std::make_shared<State>();
    state->onTermination = std::move(onTermination);
    std::unique_ptr<EngineStream> stream(new EngineStream(state));
    state->stream = stream.get();
    continuation.state = std::move(state);
    return stream;
}

void EngineStream::cancel() {
    if (ended || state->cancelled.exchange(true))
        return;
    if (auto terminate = std::exchange(state->onTermination, {}))
        terminate();
}

bool EngineStream::isCancelled() const {
    return state->cancelled;
}

void StreamContinuation::deliver(std::function<void(EngineStream&)> event, bool ends) const {
    if (!state || state->cancelled)
        return;
    if (ends ? state->endQueued.exchange(true) : state->endQueued.load())
        return;
    state->deliveryQueue.post([state = state, event = std::move(event), ends] {
        EngineStream* stream = state->stream;
        if (!stream || state->cancelled || stream->ended)
            return;
        if (ends) {
            stream->ended = true;
            state->onTermination = {};
        }
        event(*stream);
    });
}

void StreamContinuation::yield(const QString& snapshot) const {
    if (!state || state->cancelled || state->endQueued)
        return;
    {
        const std::lock_guard lock(state->pendingLock);
        const bool delivering = state->pendingSnapshot.has_value();
        state->pendingSnapshot = snapshot;
        if (delivering)
            return;
    }
    // Queued ahead of any end the producer hands over later, so the end still comes last.
    deliver(
        [state = state](EngineStream& stream) {
            std::optional<QString> snapshot;
            {
                const std::lock_guard lock(state->pendingLock);
                snapshot = std::exchange(state->pendingSnapshot, std::nullopt);
            }
            emit stream.element(*snapshot);
        },
        false);
}

void StreamContinuation::finish() const {
    deliver([](EngineStream& stream) { emit stream.finished(); }, true);
}

void StreamContinuation::fail(ErrorPtr error) const {
    deliver([error = std::move(error)](EngineStream& stream) { emit stream.failed(error); }, true);
}

bool StreamContinuation::isCancelled() const {
    return state && state->cancelled;
}

#include "moc_PolishEngine.cpp"
