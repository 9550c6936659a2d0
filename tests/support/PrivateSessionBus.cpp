/*
 * Runs dbus-run-session as a child and learns the bus's address from the first line it prints. The
 * address stays empty when the start fails or times out, which is what isRunning() reports.
 * Connections are named and remembered here, so the destructor can close them before it ends the
 * bus.
 */
#include "support/PrivateSessionBus.h"

#include <QDir>
#include <QFile>

namespace {
// Only a broken D-Bus installation waits this long.
constexpr int startMs = 10000;
} // namespace

PrivateSessionBus::PrivateSessionBus(const QString& configFile,
                                     const QProcessEnvironment& environment) {
    QStringList arguments;
    if (!configFile.isEmpty())
        arguments << QStringLiteral("--config-file=") + configFile;
    // The shell tells the bus's address, then waits on its input: closing it ends the session.
    arguments << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
              << QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat");
    // Errors go to the test's own error output, so only the address is read from the pipe.
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.setProcessEnvironment(environment);
    runner.start(QStringLiteral("dbus-run-session"), arguments);
    if (runner.waitForStarted(startMs) && runner.waitForReadyRead(startMs))
        busAddress = QString::fromLocal8Bit(runner.readLine()).trimmed();
}

QString PrivateSessionBus::writeConfig(const QString& folder, const QString& serviceFolder) {
    QFile config(QDir(folder).filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    const QString services = serviceFolder.isEmpty()
                                 ? QString()
                                 : QStringLiteral("<servicedir>%1</servicedir>").arg(serviceFolder);
    // Both placeholders are filled in one arg() call, so a percent sign in the folder's name is
    // not taken for a placeholder.
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
  "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
  "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  %2
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(folder, services)
                     .toUtf8());
    return config.fileName();
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : connectionNames)
        QDBusConnection::disconnectFromBus(name);
    // End of input makes cat exit, and dbus-run-session stops the bus when its command ends.
    runner.closeWriteChannel();
    if (!runner.waitForFinished(startMs))
        runner.kill();
    // After a kill, waits for the process to be gone before its QProcess is destroyed.
    runner.waitForFinished();
}

QDBusConnection PrivateSessionBus::connect() {
    // connectToBus() returns the existing connection for a name already in use, so the name
    // combines this object's address with a running count.
    const QString name = QStringLiteral("private-session-bus-%1").arg(quintptr(this)) +
                         QString::number(connectionNames.size());
    connectionNames << name;
    return QDBusConnection::connectToBus(busAddress, name);
}

QProcessEnvironment PrivateSessionBus::environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return base;
}
