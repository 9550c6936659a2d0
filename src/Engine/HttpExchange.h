#pragma once
// The HTTP exchanges the server engines share: the endpoint built from a base address, a quick
// probe, a bounded whole answer, and a streamed answer read into the stream it feeds.

#include "Core/Error.h"
#include "Engine/ModelServer.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class EngineStream;
class QNetworkReply;
class StreamedReplyReader;

namespace HttpExchange {

// Idle timeouts of a server's requests: the longest wait without any data, never a limit on the
// whole exchange.
struct Timeouts {
    // The probe and the list of models.
    std::chrono::milliseconds probe{2000};
    std::chrono::milliseconds generate{60000};
};

// The endpoint built by plain concatenation, so a trailing slash on the base gives "//api". It is
// a valid URL when it parses strictly and names a scheme and a host.
std::optional<QUrl> endpoint(const QString& baseURL, QLatin1String path);

// What a kind of server's failures say.
struct Failures {
    // For an answer whose status is not 200.
    std::function<ErrorPtr(int status)> status;
    // For a peer that gave no HTTP answer at all.
    QString noResponse;
};

// Answers true only for a response head with status 200; the body is not read.
void probe(QNetworkReply* reply, std::function<void(bool)> answer);

// The models of a listing answer. `decode` reads the body into names, nothing for a body that is
// no list; a body longer than `ModelServer::longestList` is not read to its end. Returns the
// request, which frees itself once it has answered.
using ModelDecoder = std::function<std::optional<QStringList>(const QByteArray& body)>;
QObject* listModels(QNetworkReply* reply, Failures failures, ModelDecoder decode,
                    std::function<void(ModelServer::Listing)> answer);
// Names for the list's own failures.
QString listTooLongMessage(const QString& server);
QString noListMessage(const QString& server);

// The producer's side of a stream fed by one streamed exchange, which the stream owns: cancelling
// or dropping the stream closes the connection. The exchange begins with `send` once its request is
// known, or ends unsent with `fail`; a request that has to answer first is handed to `await`,
// which stops it with the stream. Copyable; does nothing once the stream is gone.
class StreamedExchange {
public:
    // A new stream and the exchange that feeds it.
    static std::pair<std::unique_ptr<EngineStream>, StreamedExchange> create();

    // Whether the consumer still wants the answer.
    bool isWanted() const;
    // Reads the answer of `reply` with `reader`.
    void send(QNetworkReply* reply, std::unique_ptr<StreamedReplyReader> reader,
              Failures failures) const;
    void fail(ErrorPtr error) const;
    void await(QObject* step) const;

private:
    QPointer<QObject> reading;
};

} // namespace HttpExchange
