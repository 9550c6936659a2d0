#include "support/PrivateSessionBus.h"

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
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.setProcessEnvironment(environment);
    runner.start(QStringLiteral("dbus-run-session"), arguments);
    if (runner.waitForStarted(startMs) && runner.waitForReadyRead(startMs))
        busAddress = QString::fromLocal8Bit(runner.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : connectionNames)
        QDBusConnection::disconnectFromBus(name);
    runner.closeWriteChannel();
    if (!runner.waitForFinished(startMs))
        runner.kill();
    runner.waitForFinished();
}

QDBusConnection PrivateSessionBus::connect() {
    const QString name = QStringLiteral("private-session-bus-%1").arg(quintptr(this)) +
                         QString::number(connectionNames.size());
    connectionNames << name;
    return QDBusConnection::connectToBus(busAddress, name);
}

QProcessEnvironment PrivateSessionBus::environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return base;
}
