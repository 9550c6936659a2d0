#pragma once
// Turns the engine setting into a fresh engine for one request, so a change of the setting takes
// effect at the next request.

#include "Engine/ModelServer.h"
#include "Engine/PolishEngine.h"
#include "Settings/Settings.h"

#include <functional>
#include <memory>
#include <optional>

class ApiKeyStore;
class OllamaEngine;
class OpenAICompatibleEngine;

class EngineProvider {
public:
    using EngineHandler = std::function<void(std::unique_ptr<PolishEngine>)>;

    // What one run chooses instead of the settings: an engine, and a model for the server engine
    // it comes to.
    struct Overrides {
        std::optional<Settings::EngineChoice> engine;
        std::optional<QString> model;
    };

    // The API keys come from `keys`, by default the application's store.
    explicit EngineProvider(Settings& settings, Overrides overrides = {},
                            ApiKeyStore* keys = nullptr);
    virtual ~EngineProvider();

    // Calls `done` with a fresh engine, always later on the main thread (through the main queue),
    // never synchronously. Virtual so tests can script the engine.
    virtual void currentEngine(EngineHandler done) const;
    // An Ollama engine over the address and model stored now, whatever the engine choice. Virtual
    // so tests can script the server.
    virtual std::unique_ptr<PolishEngine> ollamaEngine() const;

    // Whether the chosen engine comes to a server, whose models can be listed: Ollama's for
    // automatic and ollama, not the on-device model. Virtual so tests can script the list.
    virtual bool hasModelServer() const;
    // Lists the models of that server, asked with the key saved for its address; answers later,
    // on the main thread.
    virtual void listModels(std::function<void(ModelServer::Listing)> answer) const;

private:
    // Build a server's engine over the address and model stored now.
    std::function<std::unique_ptr<OllamaEngine>()> ollamaEngineFactory() const;
    // The OpenAI-compatible engine is built once the key saved for its address has been read.
    std::function<std::unique_ptr<OpenAICompatibleEngine>(const QString& apiKey)>
    openAIEngineFactory() const;
    void withOpenAIEngine(std::function<void(std::unique_ptr<OpenAICompatibleEngine>)> use) const;

    Settings::EngineChoice engineChoice() const;

    Settings& settings;
    Overrides overrides;
    ApiKeyStore& keys;
};
