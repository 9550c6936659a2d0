#pragma once
// The desktop's on-device language model.

class LanguageModel {
public:
    virtual ~LanguageModel() = default;
};
