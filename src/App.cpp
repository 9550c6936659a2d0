// Process entry: installs the real desktop and runs the application, or, for `quillet polish`,
// the terminal command without a display.

#include "EngineProvider.h"
#include "Platform/Linux/LinuxDesktop.h"
#include "PolishCommand.h"
#include "Settings.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstring>

namespace {

int polishFromTerminal(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    Platform::Scope desktop(LinuxDesktop::services());
    const EngineProvider provider(Settings::shared());
    return PolishCommand::run(QCoreApplication::arguments().mid(2), provider, Settings::shared());
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "polish") == 0)
        return polishFromTerminal(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setOrganizationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    Platform::Scope desktop(LinuxDesktop::services());
    return 0;
}
