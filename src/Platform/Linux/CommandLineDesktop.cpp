#include "Platform/Linux/CommandLineDesktop.h"

#include "Platform/Linux/LinuxLanguageModel.h"
#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Linux/SecretServiceKeyring.h"

namespace CommandLineDesktop {

PlatformServices services() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    services.languageModel = std::make_unique<LinuxLanguageModel>();
    services.keyring = std::make_unique<SecretServiceKeyring>();
    return services;
}

} // namespace CommandLineDesktop
