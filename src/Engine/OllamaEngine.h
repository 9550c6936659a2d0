#pragma once
// The engine that rewrites through a local Ollama server: one streamed generate request per
// rewrite, its newline-delimited JSON answer turned into cumulative snapshots, a quick probe of the
// server's address, and the list of the models it holds.

#include "Engine/HttpExchange.h"
#include "Engine/ModelServer.h"
#include "Engine/PolishEngine.h"

class OllamaEngine final : public PolishEngine, public ModelServer {
public:
    using Timeouts = HttpExchange::Timeouts;

    OllamaEngine(QString baseURL, QString model);
    OllamaEngine(QString baseURL, QString model, Timeouts timeouts);

    static QString defaultBaseURL();
    static QString defaultModel();

    QString displayName() const override;
    const QString& baseURL() const { return base; }
    const QString& model() const { return modelName; }

    // True only when the server answers the tags path with status 200; the body is not read.
    void isAvailable(std::function<void(bool)> answer) const override;
    std::unique_ptr<EngineStream> stream(const QString& text, Tone tone) const override;
    // The names of the tags path, with the probe's timeout.
    void listModels(std::function<void(Listing)> answer) const override;

private:
    QString base;
    QString modelName;
    Timeouts timeouts;
};
