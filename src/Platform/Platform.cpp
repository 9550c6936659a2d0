/*
 * The accessors all reach the desktop through one pointer, `current`, which a Scope points at its
 * own set of services and puts back when it ends. Using a service with no set installed, or one
 * the set lacks, stops the program with a message.
 */
#include "Platform/Platform.h"

#include "Platform/Accessibility.h"
#include "Platform/Alerts.h"
#include "Platform/HotKeys.h"
#include "Platform/Keyring.h"
#include "Platform/LanguageModel.h"
#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Platform/Screens.h"
#include "Platform/ScriptRunner.h"
#include "Platform/SyntheticInput.h"
#include "Platform/Workspace.h"

#include <QThreadPool>
#include <QtGlobal>

// Defaulted here because destroying a unique_ptr needs the complete service type, and the header
// only declares those types.
PlatformServices::PlatformServices() = default;
PlatformServices::PlatformServices(PlatformServices&&) noexcept = default;
PlatformServices& PlatformServices::operator=(PlatformServices&&) noexcept = default;
PlatformServices::~PlatformServices() = default;

namespace Platform {
namespace {
PlatformServices* current = nullptr;

template <typename Service> Service& require(const std::unique_ptr<Service>& service) {
    if (!service)
        qFatal("A desktop service was used before it was installed");
    return *service;
}
} // namespace

PlatformServices& services() {
    if (!current)
        qFatal("No desktop is installed");
    return *current;
}

MainQueue& mainQueue() {
    return require(services().mainQueue);
}
Accessibility& accessibility() {
    return require(services().accessibility);
}
SyntheticInput& input() {
    return require(services().input);
}
Pasteboard& pasteboard() {
    return require(services().pasteboard);
}
Workspace& workspace() {
    return require(services().workspace);
}
ScriptRunner& scripts() {
    return require(services().scripts);
}
LanguageModel& languageModel() {
    return require(services().languageModel);
}
Screens& screens() {
    return require(services().screens);
}
HotKeys& hotKeys() {
    return require(services().hotKeys);
}
Alerts& alerts() {
    return require(services().alerts);
}
Keyring& keyring() {
    return require(services().keyring);
}

// `previous` takes the old pointer before the body replaces it, so scopes nest and must end in
// reverse order.
Scope::Scope(PlatformServices services) : installed(std::move(services)), previous(current) {
    current = &installed;
}

Scope::~Scope() {
    // Work handed to the shared pool uses these services, so it ends before they go.
    QThreadPool::globalInstance()->waitForDone();
    // Members are destroyed after this body, so `current` has already left this set when its
    // services go; after the outermost scope it is null again.
    current = previous;
}

} // namespace Platform
