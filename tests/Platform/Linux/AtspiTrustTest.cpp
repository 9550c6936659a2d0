// Trust follows the desktop's accessibility switch as the launcher announces it, and asking with a
// prompt switches it on.

#include "Platform/Linux/AtspiAccessibility.h"
#include "RealDesktop.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

// Get and Set both begin with the interface and the property name, so one builder serves both; Set
// appends its value afterwards.
QDBusMessage isEnabledCall(const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QString::fromLatin1(method));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    return call;
}

void setEnabled(bool enabled) {
    QDBusMessage call = isEnabledCall("Set");
    // The Set method of D-Bus properties takes its value as a variant, hence the QDBusVariant
    // around the bool.
    call << QVariant::fromValue(QDBusVariant(enabled));
    ASSERT_EQ(QDBusConnection::sessionBus().call(call).type(), QDBusMessage::ReplyMessage);
}

// A reply without arguments counts as off.
bool isEnabled() {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(isEnabledCall("Get"));
    return !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

TEST(AtspiTrust, FollowsTheSwitchAndThePromptTurnsItOn) {
    AtspiAccessibility accessibility;
    EXPECT_TRUE(accessibility.isProcessTrusted(Accessibility::TrustPrompt::no));

    setEnabled(false);
    LogCapture log;
    // Polled, because the backend may learn of the change later than the call that made it
    // returns.
    EXPECT_TRUE(RealDesktop::waitFor(
        [&] { return !accessibility.isProcessTrusted(Accessibility::TrustPrompt::no); }));
    EXPECT_FALSE(isEnabled());
    // Asking without a prompt must leave the switch off and log nothing, however often the wait
    // above asked.
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(accessibility.isProcessTrusted(Accessibility::TrustPrompt::ifUntrusted));
    EXPECT_TRUE(isEnabled());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, QtInfoMsg);

    // With the switch already on, a second prompt has nothing to do, so the count stays at one
    // line.
    EXPECT_TRUE(accessibility.isProcessTrusted(Accessibility::TrustPrompt::ifUntrusted));
    EXPECT_EQ(log.lines().size(), 1u);
}

} // namespace
