#include "Platform/Linux/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace AccessibilityBus {
namespace {

// A session bus that does not answer in this time is as good as absent.
constexpr int callTimeoutMs = 1000;

QDBusMessage launcherCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                          QStringLiteral("/org/a11y/bus"), interface, method);
}

QDBusMessage statusCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call.setArguments(QVariantList{QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")} +
                      arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
}

} // namespace

std::optional<bool> isEnabled() {
    const QDBusMessage reply = statusCall(QStringLiteral("Get"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

bool enable() {
    return statusCall(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(true))}).type() ==
           QDBusMessage::ReplyMessage;
}

QDBusConnection connection() {
    static const QDBusConnection bus = [] {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            launcherCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, callTimeoutMs);
        const QString address =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().first().toString()
                : QString();
        return QDBusConnection::connectToBus(address, QStringLiteral("quillet-accessibility"));
    }();
    return bus;
}

} // namespace AccessibilityBus
