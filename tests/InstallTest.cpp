// `cmake --install` into a prefix of the test's own: every file in its place, entries the desktop
// accepts, and a D-Bus service file that starts the installed program when something calls it.

#include "Workflow/ServicesBus.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Only a hung command waits this long.
constexpr int safetyMs = 60000;

struct Finished {
    int exitCode = -1;
    QString output;
};

Finished runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(safetyMs))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

class InstallTest : public testing::Test {
protected:
    static inline QTemporaryDir* prefix = nullptr;

    static void SetUpTestSuite() {
        prefix = new QTemporaryDir;
        const Finished install = runTool(
            qEnvironmentVariable("QUILLET_CMAKE"),
            {"--install", qEnvironmentVariable("QUILLET_BUILD_TREE"), "--prefix", prefix->path()});
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }
    static void TearDownTestSuite() {
        delete prefix;
        prefix = nullptr;
    }

    static QString installed(const QString& path) { return prefix->filePath(path); }

    // The keys of an installed key file's first group, as the desktop reads them.
    static QMap<QString, QString> keys(const QString& path) {
        QFile file(installed(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QMap<QString, QString> found;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                found.insert(line.left(equals), line.mid(equals + 1));
        }
        return found;
    }
};

TEST_F(InstallTest, PutsEveryFileInItsPlace) {
    EXPECT_TRUE(QFileInfo(installed("bin/quillet")).isExecutable());
    for (const char* path :
         {"libexec/quillet/quillet-bus.so", "share/applications/app.quillet.Quillet.desktop",
          "share/icons/hicolor/scalable/apps/app.quillet.Quillet.svg",
          "share/dbus-1/services/app.quillet.Quillet.service",
          "share/quillet/autostart/app.quillet.Quillet.desktop", "share/doc/quillet/copyright"})
        EXPECT_TRUE(QFile::exists(installed(path))) << path;

    const Finished version = runTool(installed("bin/quillet"), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "Quillet " QUILLET_VERSION "\n");
}

// The program becomes the tray application installed beside it, which alone reads Qt's options and
// refuses the rest (on the tests' offscreen platform).
TEST_F(InstallTest, TheProgramStartsTheTrayAppInstalledWithIt) {
    EXPECT_TRUE(QFileInfo(installed("libexec/quillet/quillet-tray")).isExecutable());
    const Finished started = runTool(installed("bin/quillet"), {"--bogus"});
    EXPECT_EQ(started.exitCode, 2);
    EXPECT_TRUE(started.output.contains("unknown argument '--bogus'"))
        << started.output.toStdString();
}

TEST_F(InstallTest, TheDesktopEntriesAreValidAndShownInMenus) {
    for (const char* path : {"share/applications/app.quillet.Quillet.desktop",
                             "share/quillet/autostart/app.quillet.Quillet.desktop"}) {
        const Finished validation = runTool("desktop-file-validate", {installed(path)});
        EXPECT_EQ(validation.exitCode, 0) << path;
        EXPECT_EQ(validation.output, "") << path;

        const QMap<QString, QString> desktopEntry = keys(path);
        EXPECT_EQ(desktopEntry.value("Exec"), "quillet") << path;
        EXPECT_EQ(desktopEntry.value("Icon"), "app.quillet.Quillet") << path;
        EXPECT_FALSE(desktopEntry.contains("NoDisplay")) << path;
        EXPECT_FALSE(desktopEntry.contains("Hidden")) << path;
    }
}

TEST_F(InstallTest, ACallStartsTheInstalledProgramThroughItsServiceFile) {
    const QMap<QString, QString> service =
        keys("share/dbus-1/services/app.quillet.Quillet.service");
    EXPECT_EQ(service.value("Name"), ServicesBus::serviceName);
    EXPECT_EQ(service.value("Exec"), installed("bin/quillet"));

    // A bus that knows no services but the installed ones, so a copy installed on this machine
    // cannot answer instead.
    QTemporaryDir folder;
    const QString config =
        PrivateSessionBus::writeConfig(folder.path(), installed("share/dbus-1/services"));
    ASSERT_FALSE(config.isEmpty());
    // What the bus starts has no display and keeps its settings to itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    PrivateSessionBus bus(config, environment);
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection caller = bus.connect();
    ASSERT_FALSE(caller.interface()->isServiceRegistered(ServicesBus::serviceName));

    QDBusMessage call = QDBusMessage::createMethodCall(
        ServicesBus::serviceName, ServicesBus::objectPath, "app.quillet.Quillet", "polishText");
    call << QString();
    const QDBusMessage reply = caller.call(call, QDBus::Block, safetyMs);
    EXPECT_EQ(reply.errorName(), "app.quillet.Quillet.Error.NoText");
    EXPECT_EQ(reply.errorMessage(), "No text was selected.");

    // The started copy would outlive the bus; end it.
    const uint started = caller.interface()->servicePid(ServicesBus::serviceName);
    ASSERT_GT(started, 0u);
    ::kill(pid_t(started), SIGTERM);
}

} // namespace
