/*
 * Rewrites text through a server with the OpenAI-style chat paths, and also probes it and lists
 * its models. All three tasks build their requests through request(), which is where the timeout,
 * the key and the redirect rule are set. A rewrite with a model name goes straight to sendChat;
 * without one, it first fetches the model list and sends the chat from that callback, using the
 * same exchange. Failures on the way reach the consumer through the stream that was already
 * returned.
 */
#include "Engine/OpenAICompatibleEngine.h"

#include "Core/Log.h"
#include "Engine/HttpClient.h"
#include "Engine/NetworkError.h"
#include "Engine/OpenAIReplyReader.h"
#include "Engine/OpenAIWire.h"
#include "Engine/PromptBuilder.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

namespace {

const QLatin1String chatPath("/v1/chat/completions");
const QLatin1String modelsPath("/v1/models");

// A status that refuses the key says so; `missing` words a 404.
HttpExchange::Failures failures(const QString& server, std::function<ErrorPtr()> missing) {
    return {[missing = std::move(missing)](int status) {
                if (status == 401 || status == 403)
                    return EngineError::unavailable(OpenAICompatibleEngine::keyRefusedMessage());
                // The test of `missing` matters because fetchModels passes an empty function: a
                // 404 from the models path then falls through to the plain HTTP error, while one
                // from the chat path names the model.
                if (status == 404 && missing)
                    return missing();
                return EngineError::http(status);
            },
            QStringLiteral("No response from the server at %1. Is it running?").arg(server)};
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// A key sent in the clear to another machine can be read on the way; said once per address.
void warnOfPlainHttp(const QUrl& url) {
    // Lives as long as the process rather than the engine, because engines are built per request
    // and would otherwise repeat the warning.
    static QSet<QString> warned;
    if (url.scheme() != QLatin1String("http") || isLoopback(url))
        return;
    // Keyed by server rather than by full URL, so the models and chat paths of one server share a
    // single warning.
    const QString server = NetworkError::serverAddress(url);
    if (warned.contains(server))
        return;
    warned.insert(server);
    qCWarning(Log::engine().loggingCategory(),
              "The API key goes to %s over plain HTTP, unencrypted; use https:// for a server on "
              "another machine",
              qPrintable(server));
}

// Only what a header may carry: the edges of a pasted key and any line break are dropped.
QString headerSafe(const QString& key) {
    // Characters below 0x20 and 0x7f itself are left out wherever they stand, so " ab\ncd "
    // becomes "abcd". Spaces inside the key stay.
    QString safe;
    for (const QChar c : key.trimmed())
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            safe += c;
    return safe;
}

} // namespace

// The key is filtered once, here. One made only of blanks ends up empty, and hasAPIKey and request
// then both treat it as no key.
OpenAICompatibleEngine::OpenAICompatibleEngine(QString baseURL, QString model, QString apiKey,
                                               Timeouts timeouts)
    : base(std::move(baseURL)), modelName(std::move(model)), apiKey(headerSafe(apiKey)),
      timeouts(timeouts) {}

QString OpenAICompatibleEngine::defaultBaseURL() {
    return QStringLiteral("http://127.0.0.1:8080");
}

QString OpenAICompatibleEngine::invalidURLMessage() {
    return QStringLiteral("Invalid server URL.");
}

QString OpenAICompatibleEngine::keyRefusedMessage() {
    return QStringLiteral("The server refused the API key.");
}

QString OpenAICompatibleEngine::displayName() const {
    return QStringLiteral("OpenAI-compatible server");
}

QNetworkRequest OpenAICompatibleEngine::request(const QUrl& url,
                                                std::chrono::milliseconds timeout) const {
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    // Without a key there is no Authorization header, and the redirect policy is left as it was.
    if (!apiKey.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
        // A redirect to another address would take the key along.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
        warnOfPlainHttp(url);
    }
    return request;
}

void OpenAICompatibleEngine::isAvailable(std::function<void(bool)> answer) const {
    const auto url = HttpExchange::endpoint(base, modelsPath);
    if (!url) {
        Platform::mainQueue().post([answer = std::move(answer)] { answer(false); });
        return;
    }
    // The probe carries the key as well, so a server that refuses it with 401 counts as not
    // available.
    HttpExchange::probe(HttpClient::shared().get(request(*url, timeouts.probe)), std::move(answer));
}

void OpenAICompatibleEngine::listModels(std::function<void(Listing)> answer) const {
    // The returned object is needed only by stream, which waits on it; here the answer callback is
    // enough.
    fetchModels(std::move(answer));
}

// Shared by listModels and by stream when no model is set. A null return does not mean silence:
// the error has been posted and still reaches `answer` later.
QObject* OpenAICompatibleEngine::fetchModels(std::function<void(Listing)> answer) const {
    const auto url = HttpExchange::endpoint(base, modelsPath);
    if (!url) {
        Platform::mainQueue().post([answer = std::move(answer)] {
            answer({{}, EngineError::unavailable(invalidURLMessage())});
        });
        return nullptr;
    }
    return HttpExchange::listModels(HttpClient::shared().get(request(*url, timeouts.probe)),
                                    failures(NetworkError::serverAddress(*url), {}),
                                    OpenAIWire::decodeModels, std::move(answer));
}

std::unique_ptr<EngineStream> OpenAICompatibleEngine::stream(const QString& text, Tone tone) const {
    auto [stream, exchange] = HttpExchange::StreamedExchange::create();
    const auto url = HttpExchange::endpoint(base, chatPath);
    if (!url) {
        // A bad address is reported through the stream, so callers get a stream back in this case
        // too and need no second error path.
        exchange.fail(EngineError::unavailable(invalidURLMessage()));
        return std::move(stream);
    }
    if (!modelName.isEmpty()) {
        sendChat(exchange, *url, modelName, text, tone);
        return std::move(stream);
    }
    // No model chosen: the server's first. The engine may be gone by the time the list comes.
    QObject* listing = fetchModels(
        [engine = *this, exchange = exchange, url = *url, text, tone](const Listing& listing) {
            // The consumer may have lost interest while the list was on its way; checking first
            // avoids sending a chat request for nothing.
            if (!exchange.isWanted())
                return;
            if (listing.error)
                return exchange.fail(listing.error);
            if (listing.models.isEmpty())
                return exchange.fail(
                    EngineError::unavailable(QStringLiteral("The server at %1 lists no models.")
                                                 .arg(NetworkError::serverAddress(url))));
            // The captured copy supplies the key and timeouts as they were when stream was called.
            // The chat request gets the full generate timeout, separate from the probe timeout
            // spent on the list.
            engine.sendChat(exchange, url, listing.models.first(), text, tone);
        });
    // With no listing there is nothing to wait for: the posted callback fails the exchange with
    // the invalid address error.
    if (listing)
        exchange.await(listing);
    return std::move(stream);
}

void OpenAICompatibleEngine::sendChat(const HttpExchange::StreamedExchange& exchange,
                                      const QUrl& url, const QString& model, const QString& text,
                                      Tone tone) const {
    // Built by the same helper as the probe, so the key and redirect rule apply here too, with the
    // longer-lived generate setting in place of the probe timeout.
    QNetworkRequest chat = request(url, timeouts.generate);
    chat.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    chat.setRawHeader("Accept", "text/event-stream");
    const QByteArray body = OpenAIWire::encodeRequest(model, PromptBuilder::instructions(tone),
                                                      PromptBuilder::userPrompt(text));
    const QString server = NetworkError::serverAddress(url);
    // The reader gets the server and model for its own messages, as an error can also arrive
    // inside the event stream after a good status. The lambda holds `model` by value because it
    // may run after this method has returned.
    exchange.send(HttpClient::shared().post(chat, body),
                  std::make_unique<OpenAIReplyReader>(server, model), failures(server, [model] {
                      return EngineError::unavailable(
                          OpenAIReplyReader::modelMissingMessage(model));
                  }));
}
