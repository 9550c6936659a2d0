#include "Platform/Linux/LinuxDesktop.h"

#include "Platform/Linux/QtMainQueue.h"

namespace LinuxDesktop {

PlatformServices services() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    return services;
}

} // namespace LinuxDesktop
