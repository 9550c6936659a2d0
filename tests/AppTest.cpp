// The real binary as a user starts it: the command line without a display, the one line it prints
// when there is no display, and one copy per session on a bus of the test's own.

#include "Workflow/ServicesBus.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// Only a hung binary waits this long.
constexpr int safetyMs = 20000;

struct Outcome {
    int exitCode = -1;
    QString output;
    QString errors;
};

class AppTest : public testing::Test {
protected:
    QTemporaryDir config;

    void SetUp() override { ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUILLET_BINARY")); }

    // The environment of a session with no display at all.
    QProcessEnvironment headless() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(variable);
        environment.insert("XDG_CONFIG_HOME", config.path());
        return environment;
    }

    // The tray application on Qt's offscreen screen, which has no tray.
    QProcessEnvironment offscreen(const PrivateSessionBus& bus) const {
        QProcessEnvironment environment = bus.environment(headless());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    static void start(QProcess& process, const QProcessEnvironment& environment,
                      const QStringList& arguments = {}) {
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    }

    static Outcome finish(QProcess& process) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, safetyMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    Outcome run(const QProcessEnvironment& environment, const QStringList& arguments = {}) {
        QProcess process;
        start(process, environment, arguments);
        return finish(process);
    }

    static void stop(QProcess& process) {
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(safetyMs));
    }
};

TEST_F(AppTest, AnswersHelpAndVersionWithoutADisplay) {
    const Outcome version = run(headless(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "Quillet " QUILLET_VERSION "\n");

    const Outcome help = run(headless(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: quillet")) << help.output.toStdString();
    EXPECT_TRUE(help.output.contains("quillet polish")) << help.output.toStdString();
    EXPECT_EQ(help.errors, "");
}

TEST_F(AppTest, WithoutADisplayPrintsOneLineOfItsOwnPointingAtThePolishCommand) {
    struct Case {
        const char* display;
        QString problem;
    };
    // A display number nothing listens on.
    for (const Case& c : {Case{nullptr, "quillet: no display is set (DISPLAY is empty)"},
                          Case{":31999", "quillet: cannot open the display :31999"}}) {
        QProcessEnvironment environment = headless();
        if (c.display)
            environment.insert("DISPLAY", c.display);
        const Outcome started = run(environment);
        EXPECT_NE(started.exitCode, 0);
        EXPECT_TRUE(started.errors.startsWith(c.problem)) << started.errors.toStdString();
        EXPECT_TRUE(started.errors.contains("'quillet polish'")) << started.errors.toStdString();
        EXPECT_EQ(started.errors.count('\n'), 1) << started.errors.toStdString();
        EXPECT_EQ(started.output, "");
    }
}

TEST_F(AppTest, RefusesAnUnknownArgumentOnceQtHasTakenItsOwn) {
    QProcessEnvironment environment = headless();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const Outcome started = run(environment, {"-platform", "offscreen", "--bogus"});
    EXPECT_EQ(started.exitCode, 2);
    EXPECT_TRUE(started.errors.contains("unknown argument '--bogus'"))
        << started.errors.toStdString();
}

// The terminal command is meant to be as light as a plain HTTP client: once it has loaded what it
// needs and waits for its draft, no GUI or X11 library is in the process, nor, with an engine that
// needs no key (the default), a D-Bus one.
TEST_F(AppTest, ThePolishCommandLoadsNoGuiLibrary) {
    QProcess process;
    start(process, headless(), {"polish"});
    ASSERT_TRUE(process.waitForStarted(safetyMs));
    const QString maps = QStringLiteral("/proc/%1/maps").arg(process.processId());
    QString loaded;
    const auto read = [&] {
        QFile file(maps);
        if (file.open(QIODevice::ReadOnly))
            loaded = QString::fromUtf8(file.readAll());
        return loaded.contains("libQt6Network");
    };
    EXPECT_TRUE(QTest::qWaitFor(read, safetyMs));
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6Quick", "libX11", "libxcb",
                                "libQt6DBus", "libdbus-1", "libqt6keychain", "quillet-bus"})
        EXPECT_FALSE(loaded.contains(library)) << library;
    process.closeWriteChannel();
    finish(process);
}

// The hand-over to the running copy is in a module installed beside the tray application; a
// program copied away from it says so instead of failing silently or crashing.
TEST_F(AppTest, WithoutItsSessionBusModuleTheTriggerSaysWhatIsMissing) {
    QTemporaryDir elsewhere;
    const QString program = elsewhere.filePath("quillet");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QUILLET_BINARY"), program));
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(program, {"--polish"});
    const Outcome started = finish(process);
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.errors.startsWith("quillet: cannot load the session bus module "))
        << started.errors.toStdString();
    EXPECT_TRUE(started.errors.contains("quillet-bus.so")) << started.errors.toStdString();
}

TEST_F(AppTest, ASecondCopySaysTheFirstIsRunningAndLeavesItAlone) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection observer = bus.connect();

    QProcess first;
    start(first, offscreen(bus));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return observer.interface()->isServiceRegistered(ServicesBus::serviceName); },
        safetyMs));

    const Outcome second = run(offscreen(bus));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "Quillet is already running.\n");

    // The first copy still owns the name and answers; without a tray it said why there is no icon.
    EXPECT_EQ(first.state(), QProcess::Running);
    QDBusMessage call = QDBusMessage::createMethodCall(
        ServicesBus::serviceName, ServicesBus::objectPath, "app.quillet.Quillet", "polishText");
    call << QString();
    const QDBusMessage reply = observer.call(call);
    EXPECT_EQ(reply.errorName(), "app.quillet.Quillet.Error.NoText");
    EXPECT_EQ(reply.errorMessage(), "No text was selected.");
    stop(first);
    EXPECT_TRUE(
        QString::fromUtf8(first.readAllStandardError())
            .contains("No system tray is available; the tray icon appears once one starts"));
}

} // namespace
