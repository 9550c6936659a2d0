/*
 * The constructor has makeServices() create every service, note a raw pointer to each for the
 * accessors, and pass ownership on to the scope. The destructor first closes the language model
 * and deletes windows awaiting deletion, and only then does the scope end. References from the
 * accessors are valid no longer than this object.
 */
#pragma once
// A deterministic desktop for tests: creating one installs its services for the object's lifetime.
// Tests script it and inspect it through the control accessors; the system sees only the services.

#include "Platform/Platform.h"

class SimulatedMainQueue;
class SimulatedAccessibility;
class SimulatedSyntheticInput;
class SimulatedPasteboard;
class SimulatedWorkspace;
class SimulatedScriptRunner;
class SimulatedLanguageModel;
class SimulatedScreens;
class SimulatedHotKeys;
class SimulatedAlerts;
class SimulatedKeyring;

class SimulatedDesktop {
public:
    SimulatedDesktop();
    ~SimulatedDesktop();
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    SimulatedMainQueue& mainQueue() { return *queue; }
    SimulatedAccessibility& accessibility() { return *accessibilityService; }
    SimulatedSyntheticInput& input() { return *inputService; }
    SimulatedPasteboard& pasteboard() { return *pasteboardService; }
    SimulatedWorkspace& workspace() { return *workspaceService; }
    SimulatedScriptRunner& scripts() { return *scriptsService; }
    SimulatedLanguageModel& languageModel() { return *languageModelService; }
    SimulatedScreens& screens() { return *screensService; }
    SimulatedHotKeys& hotKeys() { return *hotKeysService; }
    SimulatedAlerts& alerts() { return *alertsService; }
    SimulatedKeyring& keyring() { return *keyringService; }

private:
    // Creation order matters: the workspace takes references to the queue and pasteboard, and
    // accessibility and input take one to the workspace.
    PlatformServices makeServices();

    SimulatedMainQueue* queue = nullptr;
    SimulatedAccessibility* accessibilityService = nullptr;
    SimulatedSyntheticInput* inputService = nullptr;
    SimulatedPasteboard* pasteboardService = nullptr;
    SimulatedWorkspace* workspaceService = nullptr;
    SimulatedScriptRunner* scriptsService = nullptr;
    SimulatedLanguageModel* languageModelService = nullptr;
    SimulatedScreens* screensService = nullptr;
    SimulatedHotKeys* hotKeysService = nullptr;
    SimulatedAlerts* alertsService = nullptr;
    SimulatedKeyring* keyringService = nullptr;
    // Must stay the last member: its initializer runs makeServices(), which sets the pointers
    // above. Declared earlier, it would be followed by their nullptr initializers, which would
    // wipe them.
    Platform::Scope scope;
};
