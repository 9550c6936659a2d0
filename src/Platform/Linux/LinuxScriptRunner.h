#pragma once
// Linux runs no AppleScript: nothing compiles, so a capture goes on to its next step.

#include "Platform/ScriptRunner.h"

class LinuxScriptRunner final : public ScriptRunner {
public:
    std::unique_ptr<CompiledScript> compile(const QString&) override { return nullptr; }
};
