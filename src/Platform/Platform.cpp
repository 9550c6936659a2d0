#include "Platform/Platform.h"

#include "Platform/MainQueue.h"

#include <QtGlobal>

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

MainQueue& mainQueue() { return require(services().mainQueue); }

Scope::Scope(PlatformServices services) : installed(std::move(services)), previous(current) {
    current = &installed;
}

Scope::~Scope() { current = previous; }

} // namespace Platform
