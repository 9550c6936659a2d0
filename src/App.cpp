// Process entry: `quillet polish` runs the terminal command, and `--help` and `--version` answer,
// with Qt Core and Network alone: no display, no GUI library loaded. Anything else becomes the
// tray application (TrayApp.cpp), installed as quillet-tray beside the program files, which this
// process turns into in place, so its process id, its arguments and its D-Bus activation stay as
// they were.

#include "Platform/Linux/CommandLineDesktop.h"
#include "Settings/Settings.h"
#include "Shell/PolishCommand.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr int cannotStart = 1;

const char* const helpText = R"(Usage: quillet [--help | --version]
       quillet polish [--tone TONE] [--engine ENGINE] [--model MODEL] [--stream]

Quillet polishes the text you have selected in any application. Started without arguments it
runs in the system tray: select some text and press Ctrl+Alt+P to polish it in a preview, or
Ctrl+Alt+Shift+P to replace it at once; the tray menu has the rest. Only one copy runs in a
session. Other programs reach it on the session bus: service app.quillet.Quillet, object
/app/quillet/Quillet, method app.quillet.Quillet.polishText with the text to polish.

Commands:
  polish          rewrite text read from standard input and print the result, without a
                  display or a window (see 'quillet polish --help')

Options:
  -h, --help      show this help
  -v, --version   show the version
)";

int polishFromTerminal(int& argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    Platform::Scope desktop(CommandLineDesktop::services());
    return PolishCommand::run(QCoreApplication::arguments().mid(2), Settings::shared());
}

// The answer to --help or --version, which need no display.
std::optional<int> answerWithoutDisplay(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(helpText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("Quillet %s\n", QUILLET_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

// Becomes the tray application, found where it is installed relative to this program (the build
// tree lays the two out the same way). Returns only when that fails.
int becomeTheTrayApp(char* argv[]) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path tray = self.parent_path() / QUILLET_TRAY_FROM_PROGRAM;
    if (!error)
        execv(tray.c_str(), argv);
    std::fprintf(stderr, "quillet: cannot start the tray application %s: %s\n", tray.c_str(),
                 error ? error.message().c_str() : std::strerror(errno));
    return cannotStart;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "polish") == 0)
        return polishFromTerminal(argc, argv);
    if (const std::optional<int> status = answerWithoutDisplay(argc, argv))
        return *status;
    return becomeTheTrayApp(argv);
}
