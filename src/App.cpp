// Process entry: `quillet polish` runs the terminal command, `--help` and `--version` answer, and
// `--polish` and `--polish-now` hand the flow on the selection to the running copy over the
// session bus, with Qt Core and Network alone: no display, no GUI library loaded, and the session
// bus's libraries only in the module (BusModule.h) loaded when the keyring or a hand-over is used.
// Anything else becomes the tray application (Shell/TrayApp.cpp), installed as quillet-tray beside
// the program files, which this process turns into in place, so its process id, its arguments and
// its D-Bus activation stay as they were.

#include "BusModule.h"
#include "Platform/Keyring.h"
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
#include <string>
#include <system_error>

namespace {

constexpr int cannotStart = 1;

const char* const helpText = R"(Usage: quillet [--help | --version | --polish | --polish-now]
       quillet polish [--tone TONE] [--engine ENGINE] [--model MODEL] [--stream]

Quillet polishes the text you have selected in any application. Started without arguments it
runs in the system tray: select some text and press Ctrl+Alt+P to polish it in a preview, or
Ctrl+Alt+Shift+P to replace it at once; the tray menu has the rest. On a Wayland desktop, which
lets no application grab keys, bind 'quillet --polish' and 'quillet --polish-now' to keys in the
desktop's keyboard settings instead. Only one copy runs in a session. Other programs reach it on
the session bus: service app.quillet.Quillet, object /app/quillet/Quillet, method
app.quillet.Quillet.polishText with the text to polish, and polishSelection and
polishSelectionNow to polish the current selection.

Commands:
  polish          rewrite text read from standard input and print the result, without a
                  display or a window (see 'quillet polish --help')

Options:
  --polish        polish the current selection in a preview, as Ctrl+Alt+P does; starts
                  Quillet first when it is not running
  --polish-now    polish the current selection and replace it at once, as Ctrl+Alt+Shift+P does
  -h, --help      show this help
  -v, --version   show the version
)";

// A file installed with this program, found relative to it (the build tree lays them out the same
// way); empty, with `error` saying why, when the program's own place is unknown.
std::filesystem::path installedBeside(const char* fromProgram, std::error_code& error) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path() / fromProgram;
}

std::string busModule() {
    std::error_code error;
    return installedBeside(QUILLET_BUS_MODULE_FROM_PROGRAM, error);
}

int polishFromTerminal(int& argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    PlatformServices services = CommandLineDesktop::services();
    services.keyring = BusModule::keyring(busModule());
    Platform::Scope desktop(std::move(services));
    return PolishCommand::run(QCoreApplication::arguments().mid(2), Settings::shared());
}

// `--polish` or `--polish-now`, which hand the flow to the running copy; none for other arguments.
std::optional<ServicesBus::SelectionFlow> triggerOf(int argc, char* argv[]) {
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--polish") == 0)
        return ServicesBus::SelectionFlow::preview;
    if (std::strcmp(argv[1], "--polish-now") == 0)
        return ServicesBus::SelectionFlow::replaceNow;
    return std::nullopt;
}

// Starts this program again without arguments, as the tray application, when no copy runs.
int triggerTheRunningCopy(int& argc, char* argv[], ServicesBus::SelectionFlow flow) {
    QCoreApplication application(argc, argv);
    return BusModule::trigger(busModule(), flow,
                              QCoreApplication::applicationFilePath().toLocal8Bit().constData());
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

// Becomes the tray application installed with this program. Returns only when that fails.
int becomeTheTrayApp(char* argv[]) {
    std::error_code error;
    const std::filesystem::path tray = installedBeside(QUILLET_TRAY_FROM_PROGRAM, error);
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
    if (const auto flow = triggerOf(argc, argv))
        return triggerTheRunningCopy(argc, argv, *flow);
    return becomeTheTrayApp(argv);
}
