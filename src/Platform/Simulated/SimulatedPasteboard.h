#pragma once
// The simulated counterpart of the service, scripted by tests.

#include "Platform/Pasteboard.h"

class SimulatedPasteboard final : public Pasteboard {};
