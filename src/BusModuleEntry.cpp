// The session bus module's entry (see BusModule.h): the desktop's keyring and the hand-over to the
// running copy, the only parts of `quillet` that need Qt D-Bus and QtKeychain.

#include "BusModule.h"
#include "Platform/Linux/CommandLineDesktop.h"
#include "Platform/Linux/SecretServiceKeyring.h"
#include "Shell/TriggerCommand.h"

#include <QDBusConnection>

#include <type_traits>

extern "C" __attribute__((visibility("default"))) Keyring* quilletBusKeyring() {
    return new SecretServiceKeyring;
}

// The module keeps its own copy of the installed services, which the program's does not reach.
extern "C" __attribute__((visibility("default"))) int
quilletBusTrigger(ServicesBus::SelectionFlow flow, const char* program) {
    Platform::Scope desktop(CommandLineDesktop::services());
    return TriggerCommand::run(flow, QDBusConnection::sessionBus(),
                               QString::fromLocal8Bit(program));
}

static_assert(std::is_same_v<decltype(&quilletBusKeyring), BusModule::MakeKeyring>);
static_assert(std::is_same_v<decltype(&quilletBusTrigger), BusModule::Trigger>);
