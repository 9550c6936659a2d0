#pragma once
// What a test reads of a server engine run against a loopback server: the snapshots and the end of
// one stream, a probe's answer, a list of models, and an address nothing listens on.

#include "Engine/ModelServer.h"
#include "Engine/PolishEngine.h"
#include "Platform/Platform.h"

#include <QStringList>

#include <optional>

// Services with the real main queue, which the engines deliver through, and a keyring in memory
// that answers through it.
PlatformServices qtMainQueue();

// Only a hung test waits this long; a loaded machine running the sanitized build may be slow.
inline constexpr int engineSafetyMs = 120000;

// What a consumer received from one stream.
struct Outcome {
    QStringList elements;
    bool ended = false;
    std::optional<QString> error; // the user's text for an error end; none for a normal end

    explicit Outcome(EngineStream& stream);
    bool waitForEnd();
};

// The answer of a probe; none when it did not come in time.
std::optional<bool> probe(const PolishEngine& engine);

// The models listed, or the user's text for the error that stopped the listing.
struct ListedModels {
    QStringList models;
    std::optional<QString> error;
};
std::optional<ListedModels> listedModels(const ModelServer& server);

// "http://127.0.0.1:<port>" with nothing listening on the port.
QString refusedBaseURL();

// `error` with "<server>" replaced by the host and port of `baseURL`.
std::optional<QString> withServer(std::optional<QString> error, const QString& baseURL);
