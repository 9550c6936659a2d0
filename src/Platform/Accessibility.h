#pragma once
// The accessibility tree of other applications: focused elements, attributes, actions.

class Accessibility {
public:
    virtual ~Accessibility() = default;
};
