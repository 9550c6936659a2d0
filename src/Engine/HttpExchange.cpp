#include "Engine/HttpExchange.h"

#include "Engine/NetworkError.h"
#include "Engine/PolishEngine.h"
#include "Engine/StreamedReplyReader.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Every answer is read through a buffer this size, so a server that sends faster than we read is
// held back by TCP instead of piling up in memory.
constexpr qint64 readBufferSize = 64 * 1024;

std::optional<int> httpStatus(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// The status of the response head that answers the request: a redirect that the network layer
// follows is not it.
std::optional<int> answeringStatus(const QNetworkReply& reply) {
    const auto status = httpStatus(reply);
    if (status && *status >= 300 && *status < 400)
        return std::nullopt;
    return status;
}

// No HTTP answer at all. A scheme that is not HTTP, or a peer that took the connection and
// closed it without an HTTP head (it speaks something else, or nothing), gets the server's own
// message; a connection that could not be made or went silent is reported as it is.
ErrorPtr failureWithoutAnswer(const QNetworkReply& reply, const QString& noResponse) {
    const auto code = reply.error();
    if (code == QNetworkReply::NoError || code == QNetworkReply::RemoteHostClosedError ||
        (code >= QNetworkReply::ProtocolUnknownError && code <= QNetworkReply::ProtocolFailure))
        return EngineError::unavailable(noResponse);
    return NetworkError::fromReply(reply);
}

// One request in flight, owning its reply.
class Exchange : public QObject {
public:
    explicit Exchange(QNetworkReply* reply) : reply(reply) {
        if (reply)
            reply->setParent(this);
    }

    // Closes the connection; the reply's last signals no longer reach this exchange, so a reply
    // that ends cancelled without a stop is one whose idle timeout fired. The reply is deleted
    // rather than aborted: an abort raises an error of its own, which clashes with the one the
    // network layer may already have queued (an error status, a failed handshake) and makes Qt
    // warn on the terminal. Deleting it later lets the handler that stops it return first.
    void stop() {
        if (!reply)
            return;
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
        reply = nullptr;
    }

protected:
    QPointer<QNetworkReply> reply;
};

// Answers once, at the response head or at the end of the exchange, and never reads the body.
class Probe final : public Exchange {
public:
    Probe(QNetworkReply* reply, std::function<void(bool)> answer)
        : Exchange(reply), answer(std::move(answer)) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (const auto status = answeringStatus(*this->reply))
                settle(*status == 200);
        });
        connect(reply, &QNetworkReply::finished, this,
                [this] { settle(httpStatus(*this->reply) == 200); });
    }

private:
    void settle(bool available) {
        stop();
        deleteLater();
        Platform::mainQueue().post([answer = std::move(answer), available] { answer(available); });
    }

    std::function<void(bool)> answer;
};

// Reads a whole answer of status 200, at most `limit` bytes of it, and answers once.
class BoundedFetch final : public Exchange {
public:
    struct Body {
        QByteArray bytes;
        ErrorPtr error;
    };

    BoundedFetch(QNetworkReply* reply, qint64 limit, QString tooLong,
                 HttpExchange::Failures failures, std::function<void(Body)> answer)
        : Exchange(reply), limit(limit), tooLong(std::move(tooLong)), failures(std::move(failures)),
          answer(std::move(answer)) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            this->reply->setReadBufferSize(readBufferSize);
            const auto status = answeringStatus(*this->reply);
            if (status && *status != 200)
                settle({{}, this->failures.status(*status)});
        });
        connect(reply, &QNetworkReply::readyRead, this, &BoundedFetch::readBody);
        connect(reply, &QNetworkReply::finished, this, &BoundedFetch::exchangeEnded);
    }

private:
    // False once the body has passed the limit and the answer is given.
    bool readBody() {
        body += reply->read(limit + 1 - body.size());
        if (body.size() <= limit)
            return true;
        settle({{}, EngineError::unavailable(tooLong)});
        return false;
    }

    void exchangeEnded() {
        const auto status = httpStatus(*reply);
        if (!status)
            return settle({{}, failureWithoutAnswer(*reply, failures.noResponse)});
        if (*status != 200)
            return settle({{}, failures.status(*status)});
        if (reply->error() != QNetworkReply::NoError)
            return settle({{}, NetworkError::fromReply(*reply)});
        if (readBody())
            settle({std::move(body), nullptr});
    }

    void settle(Body result) {
        stop();
        deleteLater();
        Platform::mainQueue().post(
            [answer = std::move(answer), result = std::move(result)] { answer(result); });
    }

    qint64 limit;
    QString tooLong;
    HttpExchange::Failures failures;
    std::function<void(Body)> answer;
    QByteArray body;
};

} // namespace

namespace HttpExchange {

std::optional<QUrl> endpoint(const QString& baseURL, QLatin1String path) {
    QUrl url(baseURL + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    // Qt 6.4 normalises the path of the request line, which folds a leading "//" into one slash
    // but keeps the "//" that a leading "/./" resolves to: so the path goes out as built.
    if (url.path().startsWith(QLatin1String("//")))
        url.setPath(QLatin1String("/.") + url.path());
    return url;
}

void probe(QNetworkReply* reply, std::function<void(bool)> answer) {
    new Probe(reply, std::move(answer));
}

QString listTooLongMessage(const QString& server) {
    return QStringLiteral("The list of models from the server at %1 is too long.").arg(server);
}

QString noListMessage(const QString& server) {
    return QStringLiteral("The server at %1 sent no list of models.").arg(server);
}

QObject* listModels(QNetworkReply* reply, Failures failures, ModelDecoder decode,
                    std::function<void(ModelServer::Listing)> answer) {
    const QString server = NetworkError::serverAddress(reply->url());
    return new BoundedFetch(
        reply, ModelServer::longestList, listTooLongMessage(server), std::move(failures),
        [decode = std::move(decode), answer = std::move(answer),
         server](const BoundedFetch::Body& body) {
            if (body.error)
                return answer({{}, body.error});
            auto models = decode(body.bytes);
            if (!models)
                return answer({{}, EngineError::unavailable(noListMessage(server))});
            if (models->size() > ModelServer::mostModels)
                models->resize(ModelServer::mostModels);
            answer({*models, nullptr});
        });
}

namespace {

// The reading of one streamed answer into cumulative snapshots, and the stream's one end. A child
// of that stream, so dropping the stream frees the request.
class Reading final : public Exchange {
public:
    Reading() : Exchange(nullptr) {}

    void send(QNetworkReply* sent, std::unique_ptr<StreamedReplyReader> answerReader,
              Failures answerFailures) {
        reply = sent;
        sent->setParent(this);
        reader = std::move(answerReader);
        failures = std::move(answerFailures);
        connect(sent, &QNetworkReply::metaDataChanged, this, &Reading::headArrived);
        connect(sent, &QNetworkReply::readyRead, this, &Reading::readLines);
        connect(sent, &QNetworkReply::finished, this, &Reading::exchangeEnded);
    }

    // Ends the answer: the text read so far stands, then the error (a null one is a normal end).
    void end(ErrorPtr error) {
        publish();
        stopAll();
        if (error)
            continuation.fail(std::move(error));
        else
            continuation.finish();
    }

    void await(QObject* step) {
        delete waitingFor;
        waitingFor = step;
        step->setParent(this);
    }

    void stopAll() {
        stop();
        delete waitingFor;
    }

    StreamContinuation continuation;

private:
    // A status other than 200 ends the stream before its body is read. The read buffer is bounded
    // only now: Qt 6.4 loses a size set before its network thread has started the request.
    void headArrived() {
        reply->setReadBufferSize(readBufferSize);
        const auto status = answeringStatus(*reply);
        if (status && *status != 200)
            end(failures.status(*status));
    }

    void readLines() {
        reader->read(reply->readAll());
        settle();
    }

    void exchangeEnded() {
        const auto status = httpStatus(*reply);
        if (!status)
            return end(failureWithoutAnswer(*reply, failures.noResponse));
        if (*status != 200)
            return end(failures.status(*status));
        if (reply->error() != QNetworkReply::NoError)
            return end(NetworkError::fromReply(*reply));
        reader->read(reply->readAll());
        reader->endOfBody();
        settle();
    }

    // Hands on the snapshot of what was read and, once the answer is over, its end.
    void settle() {
        if (const auto& answerEnd = reader->end())
            end(*answerEnd);
        else
            publish();
    }

    void publish() {
        if (!reader)
            return;
        if (auto snapshot = reader->takeSnapshot())
            continuation.yield(*snapshot);
    }

    std::unique_ptr<StreamedReplyReader> reader;
    Failures failures;
    QPointer<QObject> waitingFor;
};

} // namespace

std::pair<std::unique_ptr<EngineStream>, StreamedExchange> StreamedExchange::create() {
    auto* reading = new Reading;
    auto stream = EngineStream::create(reading->continuation, [reading = QPointer(reading)] {
        if (reading)
            reading->stopAll();
    });
    reading->setParent(stream.get());
    StreamedExchange exchange;
    exchange.reading = reading;
    return {std::move(stream), exchange};
}

bool StreamedExchange::isWanted() const {
    const auto* current = static_cast<Reading*>(reading.data());
    return current && !current->continuation.isCancelled();
}

void StreamedExchange::send(QNetworkReply* reply, std::unique_ptr<StreamedReplyReader> reader,
                            Failures failures) const {
    if (auto* current = static_cast<Reading*>(reading.data()))
        current->send(reply, std::move(reader), std::move(failures));
    else
        reply->deleteLater();
}

void StreamedExchange::fail(ErrorPtr error) const {
    if (auto* current = static_cast<Reading*>(reading.data()))
        current->end(std::move(error));
}

void StreamedExchange::await(QObject* step) const {
    if (auto* current = static_cast<Reading*>(reading.data()))
        current->await(step);
    else
        delete step;
}

} // namespace HttpExchange
