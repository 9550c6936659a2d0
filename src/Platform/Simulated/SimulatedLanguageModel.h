#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/LanguageModel.h"

class SimulatedLanguageModel final : public LanguageModel {};
