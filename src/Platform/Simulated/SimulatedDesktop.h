#pragma once
// A deterministic desktop for tests: creating one installs its services for the object's lifetime.
// Tests script it and inspect it through the control accessors; the system sees only the services.

#include "Platform/Platform.h"

class SimulatedMainQueue;

class SimulatedDesktop {
public:
    SimulatedDesktop();
    ~SimulatedDesktop();
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    SimulatedMainQueue& mainQueue() { return *queue; }

private:
    SimulatedMainQueue* queue;
    Platform::Scope scope;
};
