#pragma once
// An engine provider whose engines a test drives by hand: every stream asked for is recorded with
// the producer's handle, so the test yields, finishes or fails it and sees whether it was
// cancelled.

#include "Engine/PolishEngine.h"
#include "Settings/EngineProvider.h"

#include <memory>
#include <vector>

struct ScriptedRequest {
    QString text;
    Tone tone;
    StreamContinuation producer;
    bool terminated = false; // the consumer cancelled or dropped the stream before its end
};

using ScriptedRequests = std::vector<std::shared_ptr<ScriptedRequest>>;

class ScriptedEngine final : public PolishEngine {
public:
    ScriptedEngine(QString name, std::shared_ptr<ScriptedRequests> requests, bool available = true);

    QString displayName() const override { return name; }
    void isAvailable(std::function<void(bool)> answer) const override;
    std::unique_ptr<EngineStream> stream(const QString& text, Tone tone) const override;

private:
    QString name;
    std::shared_ptr<ScriptedRequests> requests;
    bool available;
};

// The answers still owed to the model lists asked for, oldest first.
using ScriptedListings = std::vector<std::function<void(ModelServer::Listing)>>;

class ScriptedEngineProvider final : public EngineProvider {
public:
    ScriptedEngineProvider();

    // Hands out a ScriptedEngine named `engineName` through the main queue.
    void currentEngine(EngineHandler done) const override;
    // A ScriptedEngine named "Ollama (local)" that answers `ollamaAvailable` when probed.
    std::unique_ptr<PolishEngine> ollamaEngine() const override;
    // `servesModels`, and a list answered by hand through `listings`.
    bool hasModelServer() const override { return servesModels; }
    void listModels(std::function<void(ModelServer::Listing)> answer) const override;

    QString engineName = QStringLiteral("Scripted");
    bool ollamaAvailable = true;
    // Every stream the engines were asked for, oldest first.
    const std::shared_ptr<ScriptedRequests> requests = std::make_shared<ScriptedRequests>();
    bool servesModels = true;
    const std::shared_ptr<ScriptedListings> listings = std::make_shared<ScriptedListings>();
};
