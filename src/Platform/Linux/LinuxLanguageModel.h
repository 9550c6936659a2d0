#pragma once
// The on-device language model of a Linux desktop: there is none, so it reports the device as not
// eligible, and a session made anyway answers every request with an error.

#include "Platform/LanguageModel.h"

class LinuxLanguageModel final : public LanguageModel {
public:
    Availability availability() const override;
    std::unique_ptr<LanguageModelSession> makeSession(const QString& instructions) override;
};
