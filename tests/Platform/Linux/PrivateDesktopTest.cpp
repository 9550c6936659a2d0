// The private desktop the Linux backend's tests run on has accessibility switched on before any
// application starts. (The editors themselves are put through their paces by the tests that use
// them.)

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

TEST(PrivateDesktop, HasAccessibilitySwitchedOn) {
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties"),
                       QDBusConnection::sessionBus());
    const QDBusReply<QVariant> enabled = bus.call(
        QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    ASSERT_TRUE(enabled.isValid()) << enabled.error().message().toStdString();
    EXPECT_TRUE(enabled.value().toBool());
}
