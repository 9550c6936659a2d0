/*
 * Talks to an Ollama server over HTTP for three tasks: probing it, listing its models and
 * streaming a rewrite. Each task joins its path to the base address through HttpExchange::endpoint
 * and reports a failure if that gives no URL. Otherwise it builds a request with a probe or
 * generate timeout and hands the reply to HttpExchange. The engine holds only its address, model
 * name and timeouts, which no method changes, so no call depends on an earlier one.
 */
#include "Engine/OllamaEngine.h"

#include "Engine/HttpClient.h"
#include "Engine/HttpExchange.h"
#include "Engine/OllamaReplyReader.h"
#include "Engine/OllamaWire.h"
#include "Engine/PromptBuilder.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

HttpExchange::Failures ollamaFailures() {
    // The status stays a number inside the error, so 404 reads as "The local model request failed
    // (HTTP 404)."
    return {[](int status) { return EngineError::http(status); },
            QStringLiteral("No response from Ollama. Is it running?")};
}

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
    const auto url = HttpExchange::endpoint(base, QLatin1String("/api/tags"));
    if (!url) {
        // The result is already known here, but it is posted so that the answer still comes
        // through the main queue, as PolishEngine promises.
        Platform::mainQueue().post([answer = std::move(answer)] { answer(false); });
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(int(timeouts.probe.count()));
    HttpExchange::probe(HttpClient::shared().get(request), std::move(answer));
}

void OllamaEngine::listModels(std::function<void(Listing)> answer) const {
    const auto url = HttpExchange::endpoint(base, QLatin1String("/api/tags"));
    if (!url) {
        // The error goes with the empty list, so a caller can tell a bad address from a server
        // that holds no models.
        Platform::mainQueue().post([answer = std::move(answer)] {
            answer({{}, EngineError::unavailable(QStringLiteral("Invalid Ollama URL."))});
        });
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(int(timeouts.probe.count()));
    HttpExchange::listModels(HttpClient::shared().get(request), ollamaFailures(),
                             OllamaWire::decodeModels, std::move(answer));
}

std::unique_ptr<EngineStream> OllamaEngine::stream(const QString& text, Tone tone) const {
    auto [stream, exchange] = HttpExchange::StreamedExchange::create();
    const auto url = HttpExchange::endpoint(base, QLatin1String("/api/generate"));
    if (!url) {
        exchange.fail(EngineError::unavailable(QStringLiteral("Invalid Ollama URL.")));
        // A structured binding is not moved implicitly on return and a unique_ptr cannot be
        // copied, so the move has to be written out.
        return std::move(stream);
    }
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(int(timeouts.generate.count()));
    const QByteArray body = OllamaWire::encodeRequest(modelName, PromptBuilder::userPrompt(text),
                                                      PromptBuilder::instructions(tone));
    exchange.send(HttpClient::shared().post(request, body), std::make_unique<OllamaReplyReader>(),
                  ollamaFailures());
    return std::move(stream);
}
