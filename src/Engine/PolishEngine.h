#pragma once
// The contract through which the system asks a language model for a rewrite, the engines' own
// errors, and the stream that carries a rewrite to the consumer.

#include "Core/Error.h"
#include "Engine/Tone.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The engines' own errors.
class EngineError final : public Error {
public:
    enum class Kind { unavailable, http, empty };

    static ErrorPtr unavailable(const QString& message);
    static ErrorPtr http(qint64 statusCode);
    static ErrorPtr empty();

    Kind kind() const { return errorKind; }
    const QString& message() const { return unavailableMessage; }
    qint64 statusCode() const { return httpStatus; }

    QString description() const override;
    std::optional<QString> userFacingDescription() const override { return description(); }

private:
    EngineError(Kind kind, QString message, qint64 status);

    Kind errorKind;
    QString unavailableMessage;
    qint64 httpStatus;
};

class StreamContinuation;

// One rewrite in progress, owned by its consumer. Elements are cumulative, trimmed snapshots; the
// stream then ends once, with `finished` or with `failed`. A consumer that falls behind receives
// only the newest of the snapshots produced meanwhile, and the end still follows the last one.
// Everything arrives on the main thread through the main queue, never from inside the call that
// produced it. Cancelling or destroying the stream stops all delivery and cancels the engine's
// work.
class EngineStream final : public QObject {
    Q_OBJECT
public:
    ~EngineStream() override;

    // Creates a stream and the producer's handle to it. `onTermination` runs once on the main
    // thread when the consumer cancels or drops the stream before its end.
    static std::unique_ptr<EngineStream> create(StreamContinuation& continuation,
                                                std::function<void()> onTermination = {});

    void cancel();
    bool isCancelled() const;
    bool hasEnded() const { return ended; }

signals:
    void element(const QString& snapshot);
    void finished();
    void failed(const ErrorPtr& error);

private:
    struct State;
    explicit EngineStream(std::shared_ptr<State> state);

    std::shared_ptr<State> state;
    bool ended = false;

    friend class StreamContinuation;
};

// The producer's side of a stream: copyable and safe to use from any thread. Whatever it delivers
// after the end or after the consumer cancelled is dropped.
class StreamContinuation {
public:
    void yield(const QString& snapshot) const;
    void finish() const;
    void fail(ErrorPtr error) const;
    // True once the consumer cancelled or dropped the stream.
    bool isCancelled() const;

private:
    void deliver(std::function<void(EngineStream&)> event, bool ends) const;

    std::shared_ptr<EngineStream::State> state;
    friend class EngineStream;
};

// A language model that rewrites text. Engines are built per request and owned by their caller.
class PolishEngine {
public:
    virtual ~PolishEngine() = default;

    virtual QString displayName() const = 0;
    // Answers on the main thread, through the main queue, whether the engine can serve now.
    virtual void isAvailable(std::function<void(bool)> answer) const = 0;
    // Starts the rewrite at once; the work goes on without waiting for the consumer.
    virtual std::unique_ptr<EngineStream> stream(const QString& text, Tone tone) const = 0;
};
