#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/SyntheticInput.h"

class SimulatedSyntheticInput final : public SyntheticInput {};
