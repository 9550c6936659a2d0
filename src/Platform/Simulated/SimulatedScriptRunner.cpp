/*
 * Hands out scripts for the sources a test gave results for, and logs compiles and runs in lists
 * the runner owns.
 */
#include "Platform/Simulated/SimulatedScriptRunner.h"

namespace {

class ScriptedScript final : public CompiledScript {
public:
    ScriptedScript(QString source, ScriptResult result, QStringList& executed)
        : source(std::move(source)), result(std::move(result)), executed(executed) {}

    ScriptResult execute() override {
        executed.append(source);
        return result;
    }

private:
    QString source;
    ScriptResult result;
    // The runner's own log, so a script must not be executed after its runner is gone.
    QStringList& executed;
};

} // namespace

std::unique_ptr<CompiledScript> SimulatedScriptRunner::compile(const QString& source) {
    compiledSources.append(source);
    const auto scripted = results.find(source);
    if (scripted == results.end())
        return nullptr;
    return std::make_unique<ScriptedScript>(source, scripted->second, executedSources);
}
