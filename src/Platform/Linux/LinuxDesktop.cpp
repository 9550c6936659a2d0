#include "Platform/Linux/LinuxDesktop.h"

#include "Platform/Linux/LinuxLanguageModel.h"
#include "Platform/Linux/QtAlerts.h"
#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Linux/QtScreens.h"

namespace LinuxDesktop {

PlatformServices services() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    services.languageModel = std::make_unique<LinuxLanguageModel>();
    services.screens = std::make_unique<QtScreens>();
    services.alerts = std::make_unique<QtAlerts>();
    return services;
}

} // namespace LinuxDesktop
