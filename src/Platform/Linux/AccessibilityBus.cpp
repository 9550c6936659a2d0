/*
 * Asks the accessibility launcher on the session bus whether accessibility is on, turns it on, and
 * opens the separate bus whose address the launcher gives. One long-lived Switch answers reads
 * from a kept value: the launcher's change signals and a successful enable() update it, and a new
 * owner of the launcher's name clears it. Calls to the launcher block the caller for up to the
 * timeout.
 */
#include "Platform/Linux/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace AccessibilityBus {
namespace {

// A session bus that does not answer in this time is as good as absent.
constexpr int callTimeoutMs = 1000;

QDBusMessage launcherCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                          QStringLiteral("/org/a11y/bus"), interface, method);
}

// Get and Set both begin with the interface and the property name, so callers pass only what
// follows: nothing for Get, the new value for Set.
QDBusMessage statusCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call.setArguments(QVariantList{QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")} +
                      arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
}

std::optional<bool> askIsEnabled() {
    const QDBusMessage reply = statusCall(QStringLiteral("Get"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get wraps its answer in a D-Bus variant, which is unwrapped before the type is checked.
    // Anything but a bool counts as no answer, not as "off".
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// The switch as the launcher announces it: asked once, then kept from its PropertiesChanged
// signals, so that a hot key does not wait on the session bus. Asked anew once the launcher has
// gone or come back.
class Switch final : public QObject {
    Q_OBJECT

public:
    Switch()
        : launcher(QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForOwnerChange) {
        following = QDBusConnection::sessionBus().connect(
            launcher.watchedServices().constFirst(), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            this, SLOT(changed(QString, QVariantMap, QStringList)));
        connect(&launcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this] { kept.reset(); });
    }

    std::optional<bool> value() {
        if (kept)
            return kept;
        const std::optional<bool> answer = askIsEnabled();
        // Without the signal subscription a kept answer could go stale unnoticed, so each read
        // then asks the bus. A failed ask leaves `kept` empty, and the next read tries again.
        if (following)
            kept = answer;
        return answer;
    }

    // The launcher took the switch turned on (its announcement follows).
    void switchedOn() {
        // Set at once because the announcement is only delivered by the event loop; a read before
        // that would still see the old value.
        if (following)
            kept = true;
    }

private slots:
    void changed(const QString& interface, const QVariantMap& values, const QStringList& dropped) {
        if (interface != QLatin1String("org.a11y.Status"))
            return;
        const QVariant value = values.value(QStringLiteral("IsEnabled"));
        // A change is announced with its new value or by name alone. A name alone, or a value of
        // another type, clears `kept`, so the next read asks.
        if (value.typeId() == QMetaType::Bool)
            kept = value.toBool();
        else if (value.isValid() || dropped.contains(QStringLiteral("IsEnabled")))
            kept.reset();
    }

private:
    QDBusServiceWatcher launcher;
    bool following = false;
    std::optional<bool> kept;
};

Switch& state() {
    // Kept for the process's life, as the connection below is.
    static Switch* const kept = new Switch;
    return *kept;
}

} // namespace

std::optional<bool> isEnabled() {
    return state().value();
}

bool enable() {
    const bool taken =
        statusCall(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(true))}).type() ==
        QDBusMessage::ReplyMessage;
    if (taken)
        state().switchedOn();
    return taken;
}

QDBusConnection connection() {
    // Runs once: the outcome of the first call, connected or not, is what later calls get.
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

#include "AccessibilityBus.moc"
