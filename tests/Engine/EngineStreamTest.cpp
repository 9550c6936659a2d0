#include "Engine/PolishEngine.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records what a consumer of a stream receives.
struct Received {
    QStringList elements;
    int finished = 0;
    QStringList errors;

    explicit Received(EngineStream& stream) {
        QObject::connect(&stream, &EngineStream::element,
                         [this](const QString& s) { elements << s; });
        QObject::connect(&stream, &EngineStream::finished, [this] { ++finished; });
        QObject::connect(&stream, &EngineStream::failed,
                         [this](const ErrorPtr& e) { errors << e->description(); });
    }
};

TEST(EngineError, DescribesItselfForTheUser) {
    EXPECT_EQ(EngineError::http(503)->description(), "The local model request failed (HTTP 503).");
    EXPECT_EQ(EngineError::http(-1)->description(), "The local model request failed (HTTP -1).");
    EXPECT_EQ(EngineError::http(1000000)->description(),
              "The local model request failed (HTTP 1000000).");
    EXPECT_EQ(EngineError::empty()->description(), "The model returned no text.");
    EXPECT_EQ(EngineError::unavailable(QString())->description(), QString());
    EXPECT_EQ(userFacingMessage(*EngineError::unavailable("Invalid Ollama URL.")),
              "Invalid Ollama URL.");
}

TEST(EngineStream, DeliversOnTheMainQueueInOrderAndNothingAfterTheEnd) {
    SimulatedDesktop desktop;
    StreamContinuation producer;
    auto stream = EngineStream::create(producer);
    Received received(*stream);

    producer.yield("He");
    EXPECT_TRUE(received.elements.isEmpty()) << "delivery waits for the main queue";
    desktop.mainQueue().runUntilIdle();
    producer.yield("Hello");
    producer.fail(EngineError::empty());
    producer.yield("late");
    producer.finish();
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(received.elements, (QStringList{"He", "Hello"}));
    EXPECT_EQ(received.errors, QStringList{"The model returned no text."});
    EXPECT_EQ(received.finished, 0);
    EXPECT_TRUE(stream->hasEnded());
}

TEST(EngineStream, AConsumerThatFallsBehindGetsOnlyTheNewestSnapshotThenTheEnd) {
    SimulatedDesktop desktop;
    StreamContinuation producer;
    auto stream = EngineStream::create(producer);
    Received received(*stream);
    QStringList order;
    QObject::connect(stream.get(), &EngineStream::element,
                     [&](const QString&) { order << "element"; });
    QObject::connect(stream.get(), &EngineStream::finished, [&] { order << "finished"; });

    for (const char* snapshot : {"A", "AB", "ABC"})
        producer.yield(snapshot);
    producer.finish();
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 2u) << "one element and the end wait";
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(received.elements, QStringList{"ABC"});
    EXPECT_EQ(order, (QStringList{"element", "finished"}));
}

TEST(EngineStream, CancellingStopsDeliveryAndTerminatesTheWorkOnce) {
    SimulatedDesktop desktop;
    StreamContinuation producer;
    int terminated = 0;
    auto stream = EngineStream::create(producer, [&] { ++terminated; });
    Received received(*stream);

    producer.yield("queued before the cancel");
    stream->cancel();
    stream->cancel();
    producer.finish();
    desktop.mainQueue().runUntilIdle();

    EXPECT_TRUE(received.elements.isEmpty());
    EXPECT_EQ(received.finished, 0);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(producer.isCancelled());
}

TEST(EngineStream, DroppingTheStreamCancelsButAnEndedStreamIsNotTerminated) {
    SimulatedDesktop desktop;
    StreamContinuation dropped;
    int droppedTerminations = 0;
    EngineStream::create(dropped, [&] { ++droppedTerminations; }).reset();
    EXPECT_EQ(droppedTerminations, 1);
    EXPECT_TRUE(dropped.isCancelled());

    StreamContinuation completed;
    int completedTerminations = 0;
    auto stream = EngineStream::create(completed, [&] { ++completedTerminations; });
    completed.finish();
    desktop.mainQueue().runUntilIdle();
    stream.reset();
    EXPECT_EQ(completedTerminations, 0);
}

} // namespace
