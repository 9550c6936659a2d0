/*
 * Assembles the platform services for command-line use, setting just the main queue and language
 * model and returning them by value.
 */
#include "Platform/Linux/CommandLineDesktop.h"

#include "Platform/Linux/LinuxLanguageModel.h"
#include "Platform/Linux/QtMainQueue.h"

namespace CommandLineDesktop {

PlatformServices services() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    services.languageModel = std::make_unique<LinuxLanguageModel>();
    return services;
}

} // namespace CommandLineDesktop
