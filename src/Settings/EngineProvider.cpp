#include "Settings/EngineProvider.h"

#include "Engine/FoundationModelsEngine.h"
#include "Engine/OllamaEngine.h"
#include "Engine/OpenAICompatibleEngine.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

EngineProvider::EngineProvider(Settings& settings, Overrides overrides)
    : settings(settings), overrides(std::move(overrides)) {}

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
        Platform::mainQueue().post([done, ollama = ollamaEngineFactory()] { done(ollama()); });
        return;
    case Settings::EngineChoice::openAICompatible:
        Platform::mainQueue().post([done, baseURL = settings.openAIBaseURL(),
                                    model = overrides.model.value_or(settings.openAIModel())] {
            done(std::make_unique<OpenAICompatibleEngine>(baseURL, model));
        });
        return;
    case Settings::EngineChoice::automatic:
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

std::unique_ptr<ModelServer> EngineProvider::modelServer() const {
    switch (engineChoice()) {
    case Settings::EngineChoice::appleOnDevice:
        return nullptr;
    case Settings::EngineChoice::automatic:
    case Settings::EngineChoice::ollama:
        return ollamaEngineFactory()();
    case Settings::EngineChoice::openAICompatible:
        return openAIEngineFactory()();
    }
    Q_UNREACHABLE();
}

Settings::EngineChoice EngineProvider::engineChoice() const {
    return overrides.engine.value_or(settings.engineChoice());
}

std::unique_ptr<PolishEngine> EngineProvider::ollamaEngine() const {
    return ollamaEngineFactory()();
}

std::function<std::unique_ptr<OllamaEngine>()> EngineProvider::ollamaEngineFactory() const {
    return [baseURL = settings.ollamaBaseURL(),
            model = overrides.model.value_or(settings.ollamaModel())] {
        return std::make_unique<OllamaEngine>(baseURL, model);
    };
}

std::function<std::unique_ptr<OpenAICompatibleEngine>()>
EngineProvider::openAIEngineFactory() const {
    return [baseURL = settings.openAIBaseURL(),
            model = overrides.model.value_or(settings.openAIModel())] {
        return std::make_unique<OpenAICompatibleEngine>(baseURL, model);
    };
}
