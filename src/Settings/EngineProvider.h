#pragma once
// Turns the engine setting into a fresh engine for one request, so a change of the setting takes
// effect at the next request.

#include "Engine/PolishEngine.h"

#include <functional>
#include <memory>

class Settings;

class EngineProvider {
public:
    using EngineHandler = std::function<void(std::unique_ptr<PolishEngine>)>;

    explicit EngineProvider(Settings& settings);
    virtual ~EngineProvider();

    // Calls `done` with a fresh engine, always later on the main thread (through the main queue),
    // never synchronously. Virtual so tests can script the engine.
    virtual void currentEngine(EngineHandler done) const;
    // An Ollama engine over the address and model stored now, whatever the engine choice. Virtual
    // so tests can script the server.
    virtual std::unique_ptr<PolishEngine> ollamaEngine() const;

private:
    // Builds an Ollama engine over the address and model stored now.
    std::function<std::unique_ptr<PolishEngine>()> ollamaEngineFactory() const;

    Settings& settings;
};
