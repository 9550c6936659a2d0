/*
 * Turns the engines' callbacks and signals into plain values that a test can compare. Each helper
 * starts the work, serves the event loop until the answer arrives or the time runs out, and
 * returns what it got.
 */
#include "support/EngineOutcome.h"

#include "Platform/Linux/QtMainQueue.h"
#include "Platform/MainQueue.h"
#include "Platform/Simulated/SimulatedKeyring.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <tuple>

PlatformServices qtMainQueue() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    // Built on the queue, which must therefore exist first.
    services.keyring = std::make_unique<SimulatedKeyring>(*services.mainQueue);
    return services;
}

// The connections capture this object, so it must stay in place while the stream can still signal.
// Anything sent before it is constructed is missed.
Outcome::Outcome(EngineStream& stream) {
    QObject::connect(&stream, &EngineStream::element,
                     [this](const QString& snapshot) { elements << snapshot; });
    QObject::connect(&stream, &EngineStream::finished, [this] { ended = true; });
    QObject::connect(&stream, &EngineStream::failed, [this](const ErrorPtr& failure) {
        ended = true;
        // A failure with no message for the user is recorded as a cancellation, so `error` is set
        // after every failed end.
        error = userFacingMessage(*failure).value_or("<cancellation>");
    });
}

bool Outcome::waitForEnd() {
    return QTest::qWaitFor([this] { return ended; }, engineSafetyMs);
}

std::optional<bool> probe(const PolishEngine& engine) {
    std::optional<bool> answer;
    engine.isAvailable([&](bool available) { answer = available; });
    // No answer in time stays empty, which fails the comparison of the caller.
    std::ignore = QTest::qWaitFor([&] { return answer.has_value(); }, engineSafetyMs);
    return answer;
}

std::optional<ListedModels> listedModels(const ModelServer& server) {
    std::optional<ListedModels> listed;
    server.listModels([&](const ModelServer::Listing& listing) {
        // A failed listing counts as an answer too; only running out of time returns nothing.
        listed = ListedModels{listing.models,
                              listing.error ? userFacingMessage(*listing.error) : std::nullopt};
    });
    std::ignore = QTest::qWaitFor([&] { return listed.has_value(); }, engineSafetyMs);
    return listed;
}

QString refusedBaseURL() {
    QTcpServer closed;
    // With no port given, the system picks a free one. It is released when `closed` is destroyed
    // on return.
    closed.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
}

std::optional<QString> withServer(std::optional<QString> error, const QString& baseURL) {
    if (error)
        error->replace("<server>", QUrl(baseURL).authority());
    return error;
}
