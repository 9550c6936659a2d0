// The tray application, which `quillet` starts for everything but the terminal commands: it opens
// the display, installs the backend of the session it finds (Wayland or X11) and runs once per
// session. Installed beside the program files rather than on PATH, it takes only Qt's own options.

#include "Core/Log.h"
#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Wayland/WaylandDesktop.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Settings/Settings.h"
#include "Shell/AppDelegate.h"
#include "Text/AppFocusTracker.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageLogger>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int wrongUsage = 2;
constexpr int noDisplay = 1;

// Qt ends the process with its own text when it cannot open a display. While the application
// object is created, this says so in one line of ours instead, and keeps what Qt logged for the
// moment the display did open.
class DisplayGuard {
public:
    DisplayGuard() { previous = qInstallMessageHandler(&DisplayGuard::hold); }
    ~DisplayGuard() {
        qInstallMessageHandler(previous);
        for (const Held& message : held) {
            const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
            if (message.type == QtDebugMsg)
                logger.debug("%s", qPrintable(message.text));
            else if (message.type == QtInfoMsg)
                logger.info("%s", qPrintable(message.text));
            else if (message.type == QtWarningMsg)
                logger.warning("%s", qPrintable(message.text));
            else
                logger.critical("%s", qPrintable(message.text));
        }
        held.clear();
    }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtFatalMsg) {
            held.push_back({type, context.category, text});
            return;
        }
        std::fprintf(stderr,
                     "quillet: %s, so the tray app cannot start. To polish text from a "
                     "terminal, use 'quillet polish' (see 'quillet --help').\n",
                     problem().c_str());
        std::fflush(stderr);
        std::_Exit(noDisplay);
    }

    static std::string problem() {
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* display = std::getenv(variable); display && *display)
                return std::string("cannot open the display ") + display;
        return "no display is set (DISPLAY is empty)";
    }

    static inline QtMessageHandler previous = nullptr;
    static inline std::vector<Held> held;
};

// Ends the event loop on SIGTERM, SIGINT and SIGHUP as Quit does, so that what Quillet holds on
// the clipboard for the user goes to a clipboard manager rather than with the process. The
// handler only writes to a pipe; the loop reads it.
class QuitOnSignals {
public:
    QuitOnSignals() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        writeEnd = ends[1];
        notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated,
                         [] { QCoreApplication::quit(); });
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto written = write(writeEnd, &byte, 1);
        };
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaction(signal, &action, nullptr);
    }

private:
    static inline int writeEnd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

// In a Wayland session Qt is asked for its Wayland connection first, which the Wayland backend
// serves; the X11 one (XWayland) is the fallback. Answers what the compositor offers, asked before
// Qt connects, or none outside a Wayland session.
std::optional<WaylandSession::Globals> preferWayland() {
    if (!WaylandSession::isWaylandSession())
        return std::nullopt;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    std::optional<WaylandSession::Globals> globals = WaylandSession::probe();
    // Without a seat Qt's Wayland text input dereferences the seat it does not have as soon as a
    // text field takes focus (weston's headless backend); there is no input method to miss then.
    if (globals && !globals->seat && qEnvironmentVariableIsEmpty("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "none");
    return globals;
}

// The backend for the display Qt connected to, said once in the log.
PlatformServices servicesForTheSession(const std::optional<WaylandSession::Globals>& wayland) {
    const Log::Channel& log = Log::startup();
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        log.info(QStringLiteral("Wayland session (%1); the application in front comes from "
                                "accessibility")
                     .arg(wayland ? WaylandSession::describe(*wayland)
                                  : QStringLiteral("the compositor did not answer")));
        return WaylandDesktop::services();
    }
    if (wayland && QGuiApplication::platformName() == QLatin1String("xcb")) {
        log.info(QStringLiteral("Wayland session, running through XWayland: hot keys, keys sent "
                                "and the clipboard reach only X11 windows"));
        return LinuxDesktop::services(LinuxDesktop::Session::xwayland);
    }
    return LinuxDesktop::services();
}

} // namespace

int main(int argc, char* argv[]) {
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const std::optional<WaylandSession::Globals> wayland = preferWayland();
    std::unique_ptr<QApplication> application;
    {
        const DisplayGuard guard;
        application = std::make_unique<QApplication>(argc, argv);
    }
    // What Quillet starts (a settings program, a browser) chooses its own platform.
    if (!platformChosen)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setOrganizationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillet.Quillet"));
    // A tray application: no main window, and closing the preview or a dialog is not quitting.
    QApplication::setQuitOnLastWindowClosed(false);
    // The preview is one small card, which Qt Quick's software renderer draws without OpenGL: a
    // GL driver (Mesa's llvmpipe, or a GPU's) would stay loaded after the first preview, about
    // 100 MB of it with a thread per processor, and would make that first preview slower.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // Qt has taken its own options out of the arguments by now.
    if (const QStringList rest = QCoreApplication::arguments().mid(1); !rest.isEmpty()) {
        std::fprintf(stderr, "quillet: unknown argument '%s'\nTry 'quillet --help'.\n",
                     qPrintable(rest.first()));
        return wrongUsage;
    }

    const QuitOnSignals quitOnSignals;
    Platform::Scope desktop(servicesForTheSession(wayland));
    AppDelegate delegate(Settings::shared(), AppFocusTracker::shared());
    if (delegate.applicationDidFinishLaunching(QDBusConnection::sessionBus()) ==
        AppDelegate::Launch::alreadyRunning) {
        std::puts("Quillet is already running.");
        return 0;
    }
    return QApplication::exec();
}
