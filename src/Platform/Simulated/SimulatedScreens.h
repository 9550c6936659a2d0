#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/Screens.h"

class SimulatedScreens final : public Screens {};
