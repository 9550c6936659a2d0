#include "Platform/Simulated/SimulatedDesktop.h"

#include "Platform/Simulated/SimulatedMainQueue.h"

namespace {
template <typename Service, typename Concrete>
Concrete* keep(std::unique_ptr<Service>& slot, std::unique_ptr<Concrete> service) {
    Concrete* raw = service.get();
    slot = std::move(service);
    return raw;
}

PlatformServices makeServices(SimulatedMainQueue*& queue) {
    PlatformServices services;
    queue = keep(services.mainQueue, std::make_unique<SimulatedMainQueue>());
    return services;
}
} // namespace

SimulatedDesktop::SimulatedDesktop() : queue(nullptr), scope(makeServices(queue)) {}

SimulatedDesktop::~SimulatedDesktop() = default;
