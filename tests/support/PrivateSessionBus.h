#pragma once
// A session bus of the test's own, run by dbus-run-session for as long as the object lives, so no
// call reaches the user's bus and the bus never outlives the test, even one that crashes.

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class PrivateSessionBus {
public:
    // `configFile`, when given, replaces the standard session bus configuration; services the bus
    // starts inherit `environment`.
    explicit PrivateSessionBus(
        const QString& configFile = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Writes into `folder` a configuration for a bus that starts only the services of
    // `serviceFolder`, or none; answers its path, or nothing when it cannot be written.
    static QString writeConfig(const QString& folder, const QString& serviceFolder = {});

    bool isRunning() const { return !busAddress.isEmpty(); }
    // A new connection of this process to the bus, closed with the bus.
    QDBusConnection connect();
    // `base` with this bus as the session bus, for a child process.
    QProcessEnvironment environment(QProcessEnvironment base) const;

private:
    QProcess runner;
    QString busAddress;
    QStringList connectionNames;
};
