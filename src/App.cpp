// Process entry: installs the real desktop and runs the application.

#include "Platform/Linux/LinuxDesktop.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setOrganizationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    Platform::Scope desktop(LinuxDesktop::services());
    return 0;
}
