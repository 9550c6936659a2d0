#include "Platform/Simulated/SimulatedDesktop.h"

#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Simulated/SimulatedHotKeys.h"
#include "Platform/Simulated/SimulatedKeyring.h"
#include "Platform/Simulated/SimulatedLanguageModel.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedScreens.h"
#include "Platform/Simulated/SimulatedScriptRunner.h"
#include "Platform/Simulated/SimulatedSyntheticInput.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <QCoreApplication>

namespace {
template <typename Service, typename Concrete>
Concrete* keep(std::unique_ptr<Service>& slot, std::unique_ptr<Concrete> service) {
    Concrete* raw = service.get();
    slot = std::move(service);
    return raw;
}
} // namespace

PlatformServices SimulatedDesktop::makeServices() {
    PlatformServices services;
    queue = keep(services.mainQueue, std::make_unique<SimulatedMainQueue>());
    // One world: applications live in the workspace and answer through every other service.
    pasteboardService = keep(services.pasteboard, std::make_unique<SimulatedPasteboard>());
    workspaceService =
        keep(services.workspace, std::make_unique<SimulatedWorkspace>(*queue, *pasteboardService));
    accessibilityService =
        keep(services.accessibility, std::make_unique<SimulatedAccessibility>(*workspaceService));
    inputService =
        keep(services.input, std::make_unique<SimulatedSyntheticInput>(*queue, *workspaceService));
    scriptsService = keep(services.scripts, std::make_unique<SimulatedScriptRunner>());
    languageModelService = keep(services.languageModel, std::make_unique<SimulatedLanguageModel>());
    screensService = keep(services.screens, std::make_unique<SimulatedScreens>());
    hotKeysService = keep(services.hotKeys, std::make_unique<SimulatedHotKeys>(*queue));
    alertsService = keep(services.alerts, std::make_unique<SimulatedAlerts>(*queue));
    keyringService = keep(services.keyring, std::make_unique<SimulatedKeyring>(*queue));
    return services;
}

SimulatedDesktop::SimulatedDesktop() : scope(makeServices()) {}

SimulatedDesktop::~SimulatedDesktop() {
    // Requests still waiting for a scripted reply would keep the worker threads, which the
    // services' scope waits for, from ever ending.
    languageModelService->close();
    // Windows closed during the test (a preview panel) wait for the event loop to delete them;
    // they go while the services they may still reach are here.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
