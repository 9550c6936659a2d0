#pragma once
// The screens and the pointer, in bottom-left coordinates.

class Screens {
public:
    virtual ~Screens() = default;
};
