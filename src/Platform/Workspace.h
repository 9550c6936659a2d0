#pragma once
// Running applications, the frontmost one, activation, and opening URLs.

class Workspace {
public:
    virtual ~Workspace() = default;
};
