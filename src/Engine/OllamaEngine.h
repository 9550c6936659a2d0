#pragma once
// The engine that rewrites through a local Ollama server: one streamed generate request per
// rewrite, its newline-delimited JSON answer turned into cumulative snapshots, and a quick probe of
// the server's address.

#include "Engine/PolishEngine.h"

#include <chrono>

class OllamaEngine final : public PolishEngine {
public:
    // Idle timeouts: the longest wait without any data, never a limit on the whole exchange.
    struct Timeouts {
        std::chrono::milliseconds probe{2000};
        std::chrono::milliseconds generate{60000};
    };

    // The reply is read through a buffer this size, so a server that sends faster than we read is
    // held back by TCP instead of piling up in memory.
    static constexpr qint64 readBufferSize = 64 * 1024;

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

private:
    QString base;
    QString modelName;
    Timeouts timeouts;
};
