#pragma once
// The engine that rewrites through any server speaking the OpenAI-compatible chat API
// (llama-server, LM Studio, vLLM, LocalAI, Jan, a hosted service): one streamed chat completion
// per rewrite, its server-sent events turned into cumulative snapshots, a quick probe of the
// models path, and the list of the models it holds. An API key, when given, goes with every
// request as a bearer token, and never along a redirect to another address.

#include "Engine/HttpExchange.h"
#include "Engine/ModelServer.h"
#include "Engine/PolishEngine.h"

class QNetworkRequest;

class OpenAICompatibleEngine final : public PolishEngine, public ModelServer {
public:
    using Timeouts = HttpExchange::Timeouts;

    // An empty `model` is the first one the server lists; an empty `apiKey` sends none.
    OpenAICompatibleEngine(QString baseURL, QString model, QString apiKey = {},
                           Timeouts timeouts = {});

    // llama-server's own address.
    static QString defaultBaseURL();
    static QString invalidURLMessage();
    static QString keyRefusedMessage();

    QString displayName() const override;
    const QString& baseURL() const { return base; }
    const QString& model() const { return modelName; }
    bool hasAPIKey() const { return !apiKey.isEmpty(); }

    // True only when the server answers the models path with status 200; the body is not read.
    void isAvailable(std::function<void(bool)> answer) const override;
    std::unique_ptr<EngineStream> stream(const QString& text, Tone tone) const override;
    // The ids of the models path, with the probe's timeout.
    void listModels(std::function<void(Listing)> answer) const override;

private:
    QNetworkRequest request(const QUrl& url, std::chrono::milliseconds timeout) const;
    // Starts the listing; nothing when the address is not valid, after answering so.
    QObject* fetchModels(std::function<void(Listing)> answer) const;
    void sendChat(const HttpExchange::StreamedExchange& exchange, const QUrl& url,
                  const QString& model, const QString& text, Tone tone) const;

    QString base;
    QString modelName;
    QString apiKey;
    Timeouts timeouts;
};
