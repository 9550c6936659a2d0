#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/Accessibility.h"

class SimulatedAccessibility final : public Accessibility {};
