#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/Workspace.h"

class SimulatedWorkspace final : public Workspace {};
