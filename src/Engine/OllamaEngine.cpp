#include "Engine/OllamaEngine.h"

#include "Engine/HttpClient.h"
#include "Engine/NetworkError.h"
#include "Engine/OllamaReplyReader.h"
#include "Engine/OllamaWire.h"
#include "Engine/PromptBuilder.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// The endpoint built by plain concatenation, so a trailing slash on the base gives "//api". It is
// a valid URL when it parses strictly and names a scheme and a host.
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

// One request in flight, owning its reply.
class Exchange : public QObject {
public:
    explicit Exchange(QNetworkReply* reply) : reply(reply) { reply->setParent(this); }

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

// One generate exchange: reads the answer line by line into cumulative snapshots and ends the
// stream it feeds. A child of that stream, so dropping the stream frees the request.
class Generation final : public Exchange {
public:
    static std::unique_ptr<EngineStream> start(QNetworkReply* reply) {
        auto* generation = new Generation(reply);
        auto stream =
            EngineStream::create(generation->continuation, [generation = QPointer(generation)] {
                if (generation)
                    generation->stop();
            });
        generation->setParent(stream.get());
        return stream;
    }

private:
    explicit Generation(QNetworkReply* reply) : Exchange(reply) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &Generation::headArrived);
        connect(reply, &QNetworkReply::readyRead, this, &Generation::readLines);
        connect(reply, &QNetworkReply::finished, this, &Generation::exchangeEnded);
    }

    // A status other than 200 ends the stream before its body is read. The read buffer is bounded
    // only now: Qt 6.4 loses a size set before its network thread has started the request.
    void headArrived() {
        reply->setReadBufferSize(OllamaEngine::readBufferSize);
        const auto status = answeringStatus(*reply);
        if (status && *status != 200)
            fail(EngineError::http(*status));
    }

    void readLines() {
        reader.read(reply->readAll());
        settle();
    }

    void exchangeEnded() {
        const auto status = httpStatus(*reply);
        if (!status)
            return fail(failureWithoutAnswer());
        if (*status != 200)
            return fail(EngineError::http(*status));
        if (reply->error() != QNetworkReply::NoError)
            return fail(NetworkError::fromReply(*reply));
        reader.read(reply->readAll());
        reader.endOfBody();
        settle();
    }

    // No HTTP answer at all. A scheme that is not HTTP, or a peer that took the connection and
    // closed it without an HTTP head (it speaks something else, or nothing), gets the engine's own
    // message; a connection that could not be made or went silent is reported as it is.
    ErrorPtr failureWithoutAnswer() const {
        const auto code = reply->error();
        if (code == QNetworkReply::NoError || code == QNetworkReply::RemoteHostClosedError ||
            (code >= QNetworkReply::ProtocolUnknownError && code <= QNetworkReply::ProtocolFailure))
            return EngineError::unavailable(
                QStringLiteral("No response from Ollama. Is it running?"));
        return NetworkError::fromReply(*reply);
    }

    // Hands on the snapshot of what was read and, once the answer is over, its end.
    void settle() {
        publish();
        if (const auto& answerEnd = reader.end())
            end(*answerEnd);
    }

    // The text read so far stands; the stream ends with the error.
    void fail(ErrorPtr error) {
        publish();
        end(std::move(error));
    }

    void publish() {
        if (auto snapshot = reader.takeSnapshot())
            continuation.yield(*snapshot);
    }

    // A null error is a normal end.
    void end(ErrorPtr error) {
        stop();
        if (error)
            continuation.fail(std::move(error));
        else
            continuation.finish();
    }

    StreamContinuation continuation;
    OllamaReplyReader reader;
};

} // namespace

OllamaEngine::OllamaEngine(QString baseURL, QString model)
    : OllamaEngine(std::move(baseURL), std::move(model), Timeouts{}) {}

OllamaEngine::OllamaEngine(QString baseURL, QString model, Timeouts timeouts)
    : base(std::move(baseURL)), modelName(std::move(model)), timeouts(timeouts) {}

QString OllamaEngine::defaultBaseURL() {
    return QStringLiteral("http://127.0.0.1:11434");
}

QString OllamaEngine::defaultModel() {
    return QStringLiteral("llama3.2");
}

QString OllamaEngine::displayName() const {
    return QStringLiteral("Ollama (local)");
}

void OllamaEngine::isAvailable(std::function<void(bool)> answer) const {
    const auto url = endpoint(base, QLatin1String("/api/tags"));
    if (!url) {
        Platform::mainQueue().post([answer = std::move(answer)] { answer(false); });
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(int(timeouts.probe.count()));
    new Probe(HttpClient::shared().get(request), std::move(answer));
}

std::unique_ptr<EngineStream> OllamaEngine::stream(const QString& text, Tone tone) const {
    const auto url = endpoint(base, QLatin1String("/api/generate"));
    if (!url) {
        StreamContinuation continuation;
        auto stream = EngineStream::create(continuation);
        continuation.fail(EngineError::unavailable(QStringLiteral("Invalid Ollama URL.")));
        return stream;
    }
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(int(timeouts.generate.count()));
    const QByteArray body = OllamaWire::encodeRequest(modelName, PromptBuilder::userPrompt(text),
                                                      PromptBuilder::instructions(tone));
    return Generation::start(HttpClient::shared().post(request, body));
}
