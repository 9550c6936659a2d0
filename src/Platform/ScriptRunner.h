#pragma once
// Runs automation scripts against other applications.

class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
};
