#pragma once
// The general clipboard: items, each an ordered list of typed representations.

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
};
