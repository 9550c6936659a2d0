#pragma once
// Runs automation scripts (AppleScript source) against other applications.

#include <QString>

#include <memory>
#include <optional>

// What running a script gave: an error, or a result that may or may not have a string value.
struct ScriptResult {
    std::optional<QString> error;
    std::optional<QString> stringValue;
};

class CompiledScript {
public:
    virtual ~CompiledScript() = default;
    virtual ScriptResult execute() = 0;
};

class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    // Null when the source does not compile, or the desktop runs no such scripts.
    virtual std::unique_ptr<CompiledScript> compile(const QString& source) = 0;
};
