#pragma once
// The simulated script runner: a test scripts what a given source returns; any other source does
// not compile, as on a desktop without the target application.

#include "Platform/ScriptRunner.h"

#include <QStringList>

#include <map>

class SimulatedScriptRunner final : public ScriptRunner {
public:
    std::unique_ptr<CompiledScript> compile(const QString& source) override;

    // Control: running `source` gives `result`.
    void respond(const QString& source, ScriptResult result) {
        results[source] = std::move(result);
    }
    // Inspection: every source the system tried to compile, whether it compiled or not, and the
    // sources executed, in order.
    const QStringList& compiled() const { return compiledSources; }
    const QStringList& executed() const { return executedSources; }

private:
    std::map<QString, ScriptResult> results;
    QStringList compiledSources;
    QStringList executedSources;
};
