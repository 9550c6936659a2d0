#pragma once
// The engine that rewrites with the desktop's on-device language model: one single-turn session per
// request, the whole reply delivered as one element, and the model's unavailability and safety
// refusals turned into messages that tell the user what to do.

#include "Engine/PolishEngine.h"
#include "Platform/LanguageModel.h"

class FoundationModelsEngine final : public PolishEngine {
public:
    // The model's availability as the user is told about it.
    enum class AppleIntelligenceStatus { available, notEnabled, modelNotReady, notEligible };

    static AppleIntelligenceStatus
    appleIntelligenceStatus(const LanguageModel::Availability& availability);
    // Reads the default model's availability off the main thread and answers on the main queue.
    static void readAvailability(std::function<void(LanguageModel::Availability)> answer);

    QString displayName() const override;
    // True exactly when the default model reports itself available.
    void isAvailable(std::function<void(bool)> answer) const override;
    std::unique_ptr<EngineStream> stream(const QString& text, Tone tone) const override;
};
