/*
 * Builds an engine for each request from the choice, address and model in force when the call is
 * made. The factories copy the address and model out of the settings into closures, and those
 * closures, not the provider, travel with the delayed answers. An OpenAI-compatible engine goes by
 * way of the key store, since it can be built only once its key is read. An override, where there
 * is one, wins over the settings.
 */
#include "Settings/EngineProvider.h"

#include "Engine/FoundationModelsEngine.h"
#include "Engine/OllamaEngine.h"
#include "Engine/OpenAICompatibleEngine.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Settings/ApiKeyStore.h"

// The provider keeps references only, so the settings and the key store must both outlive it. The
// shared store is touched only when no other is passed.
EngineProvider::EngineProvider(Settings& settings, Overrides overrides, ApiKeyStore* keys)
    : settings(settings), overrides(std::move(overrides)),
      keys(keys ? *keys : ApiKeyStore::shared()) {}

EngineProvider::~EngineProvider() = default;

void EngineProvider::currentEngine(EngineHandler done) const {
    // Everything the answer needs is read now, so nothing of the provider is touched once the call
    // has returned.
    switch (engineChoice()) {
    case Settings::EngineChoice::appleOnDevice:
        // Not tested for availability: a request reports that itself.
        Platform::mainQueue().post([done] { done(std::make_unique<FoundationModelsEngine>()); });
        return;
    case Settings::EngineChoice::ollama:
        // The factory is made now and copies the settings; the engine is made when the queue runs
        // the closure.
        Platform::mainQueue().post([done, ollama = ollamaEngineFactory()] { done(ollama()); });
        return;
    case Settings::EngineChoice::openAICompatible:
        // The key's reading answers later, on the main thread.
        withOpenAIEngine(
            [done](std::unique_ptr<OpenAICompatibleEngine> engine) { done(std::move(engine)); });
        return;
    case Settings::EngineChoice::automatic:
        // Prefers the on-device model and falls back to Ollama. The Ollama factory is made before
        // the availability is known, so a setting changed in between does not alter the address or
        // model of this request.
        FoundationModelsEngine::readAvailability(
            [done,
             ollama = ollamaEngineFactory()](const LanguageModel::Availability& availability) {
                if (availability.isAvailable())
                    done(std::make_unique<FoundationModelsEngine>());
                else
                    done(ollama());
            });
        return;
    }
}

bool EngineProvider::hasModelServer() const {
    // A stored address is what marks a choice as having a server. The choice may come from the
    // override.
    return settings.serverBaseURL(engineChoice()).has_value();
}

void EngineProvider::listModels(std::function<void(ModelServer::Listing)> answer) const {
    switch (engineChoice()) {
    case Settings::EngineChoice::appleOnDevice:
        // There is no server to ask, so the answer is a default listing, posted to keep it from
        // arriving inside the call.
        Platform::mainQueue().post([answer = std::move(answer)] { answer({}); });
        return;
    case Settings::EngineChoice::automatic:
    case Settings::EngineChoice::ollama:
        // The engine is a temporary that ends with this statement, so its listing must not need it
        // afterwards.
        ollamaEngineFactory()()->listModels(std::move(answer));
        return;
    case Settings::EngineChoice::openAICompatible:
        withOpenAIEngine(
            [answer = std::move(answer)](std::unique_ptr<OpenAICompatibleEngine> engine) {
                // The lambda is not mutable, so `answer` is const here and cannot be moved out.
                engine->listModels(answer);
            });
        return;
    }
}

Settings::EngineChoice EngineProvider::engineChoice() const {
    return overrides.engine.value_or(settings.engineChoice());
}

std::unique_ptr<PolishEngine> EngineProvider::ollamaEngine() const {
    // Passes over the engine choice, but a model override still applies.
    return ollamaEngineFactory()();
}

std::function<std::unique_ptr<OllamaEngine>()> EngineProvider::ollamaEngineFactory() const {
    return [baseURL = settings.ollamaBaseURL(),
            model = overrides.model.value_or(settings.ollamaModel())] {
        return std::make_unique<OllamaEngine>(baseURL, model);
    };
}

std::function<std::unique_ptr<OpenAICompatibleEngine>(const QString& apiKey)>
EngineProvider::openAIEngineFactory() const {
    return [baseURL = settings.openAIBaseURL(),
            model = overrides.model.value_or(settings.openAIModel())](const QString& apiKey) {
        return std::make_unique<OpenAICompatibleEngine>(baseURL, model, apiKey);
    };
}

void EngineProvider::withOpenAIEngine(
    std::function<void(std::unique_ptr<OpenAICompatibleEngine>)> use) const {
    // The key is looked up under the same address the factory copies in this call, so an address
    // changed before the answer comes cannot pair this key with another server.
    keys.read(settings.openAIBaseURL(), [use = std::move(use), openAI = openAIEngineFactory()](
                                            const QString& apiKey) { use(openAI(apiKey)); });
}
