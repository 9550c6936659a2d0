#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/ScriptRunner.h"

class SimulatedScriptRunner final : public ScriptRunner {};
