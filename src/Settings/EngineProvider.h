#pragma once
// Turns the engine setting into a fresh engine for one request, so a change of the setting takes
// effect at the next request.

#include "Engine/ModelServer.h"
#include "Engine/PolishEngine.h"
#include "Settings/Settings.h"

#include <functional>
#include <memory>
#include <optional>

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

    explicit EngineProvider(Settings& settings, Overrides overrides = {});
    virtual ~EngineProvider();

    // Calls `done` with a fresh engine, always later on the main thread (through the main queue),
    // never synchronously. Virtual so tests can script the engine.
    virtual void currentEngine(EngineHandler done) const;
    // An Ollama engine over the address and model stored now, whatever the engine choice. Virtual
    // so tests can script the server.
    virtual std::unique_ptr<PolishEngine> ollamaEngine() const;

    // The server the chosen engine comes to, for the list of its models: Ollama's for automatic
    // and ollama; none for the on-device model. Virtual so tests can script the list.
    virtual std::unique_ptr<ModelServer> modelServer() const;

private:
    // Build a server's engine over the address and model stored now.
    std::function<std::unique_ptr<OllamaEngine>()> ollamaEngineFactory() const;
    std::function<std::unique_ptr<OpenAICompatibleEngine>()> openAIEngineFactory() const;

    Settings::EngineChoice engineChoice() const;

    Settings& settings;
    Overrides overrides;
};
