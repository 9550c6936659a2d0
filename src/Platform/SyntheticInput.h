#pragma once
// Synthesized keyboard input and the state of the keyboard.

class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;
};
