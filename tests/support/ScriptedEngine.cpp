/*
 * Stands in for the polish engines with ones the test drives. Each stream() call adds a request to
 * a list shared by the provider and its engines, and the test answers through that request's
 * producer. Model listings are likewise left to the test.
 */
#include "support/ScriptedEngine.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Settings/Settings.h"

#include <QDir>

namespace {
// The base provider's settings; never read, since the engines are scripted.
Settings& unreadSettings() {
    static Settings settings(QDir::temp().filePath(QStringLiteral("quillet-scripted-engine.ini")));
    return settings;
}
} // namespace

ScriptedEngine::ScriptedEngine(QString name, std::shared_ptr<ScriptedRequests> requests,
                               bool available)
    : name(std::move(name)), requests(std::move(requests)), available(available) {}

void ScriptedEngine::isAvailable(std::function<void(bool)> answer) const {
    // Captures copies instead of this, so the engine may be gone when the task runs.
    Platform::mainQueue().post([answer, available = available] { answer(available); });
}

std::unique_ptr<EngineStream> ScriptedEngine::stream(const QString& text, Tone tone) const {
    auto request = std::make_shared<ScriptedRequest>(ScriptedRequest{text, tone, {}});
    requests->push_back(request);
    // The weak pointer keeps the callback from owning the request; if the request is already gone,
    // there is nothing to mark.
    return EngineStream::create(request->producer, [weak = std::weak_ptr(request)] {
        if (auto terminated = weak.lock())
            terminated->terminated = true;
    });
}

ScriptedEngineProvider::ScriptedEngineProvider() : EngineProvider(unreadSettings()) {}

void ScriptedEngineProvider::currentEngine(EngineHandler done) const {
    // The name is copied at the time of the call, so a later change to engineName affects only
    // later calls.
    Platform::mainQueue().post([done, name = engineName, requests = requests] {
        done(std::make_unique<ScriptedEngine>(name, requests));
    });
}

std::unique_ptr<PolishEngine> ScriptedEngineProvider::ollamaEngine() const {
    return std::make_unique<ScriptedEngine>(QStringLiteral("Ollama (local)"), requests,
                                            ollamaAvailable);
}

void ScriptedEngineProvider::listModels(std::function<void(ModelServer::Listing)> answer) const {
    // Only stores the callback; the caller hears nothing until the test invokes it from listings.
    listings->push_back(std::move(answer));
}
