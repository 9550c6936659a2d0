/*
 * Builds the set of platform services in two layers: the ones that do not depend on the kind of
 * session, then the X11 ones added to the same struct. The pasteboard is shared by the input and
 * workspace services, which fixes the order of construction.
 */
#include "Platform/Linux/LinuxDesktop.h"

#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/AtspiWorkspace.h"
#include "Platform/Linux/LinuxLanguageModel.h"
#include "Platform/Linux/LinuxScriptRunner.h"
#include "Platform/Linux/QtAlerts.h"
#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/SecretServiceKeyring.h"
#include "Platform/Linux/X11HotKeys.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestInput.h"

namespace LinuxDesktop {

PlatformServices servicesOfEverySession() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    services.accessibility = std::make_unique<AtspiAccessibility>();
    services.languageModel = std::make_unique<LinuxLanguageModel>();
    services.screens = std::make_unique<QtScreens>();
    services.alerts = std::make_unique<QtAlerts>();
    services.scripts = std::make_unique<LinuxScriptRunner>();
    return services;
}

PlatformServices services(Session session) {
    PlatformServices services = servicesOfEverySession();
    auto pasteboard = std::make_unique<QtPasteboard>();
    // Input and workspace take the pasteboard by reference, so it has to exist before either of
    // them.
    services.input = std::make_unique<XTestInput>(*pasteboard);
    services.workspace = std::make_unique<X11Workspace>(
        *pasteboard, session == Session::xwayland ? std::make_unique<AtspiWorkspace>() : nullptr);
    // The move hands over the pointer only; the pasteboard stays at its address, and references to
    // it taken above still hold.
    services.pasteboard = std::move(pasteboard);
    services.hotKeys = std::make_unique<X11HotKeys>();
    services.keyring = std::make_unique<SecretServiceKeyring>();
    return services;
}

} // namespace LinuxDesktop
