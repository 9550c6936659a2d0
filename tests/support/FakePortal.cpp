/*
 * Plays a desktop portal over D-Bus. Calls reach the responder on its own thread and go to
 * answer(), which records the method and replies at once, except for key notifications, whose
 * replies wait in heldKeys until passOnHeldKeys(). Request methods get two messages: a reply
 * naming a request path, then a Response signal on that path with the results. The test's thread
 * reads the records and sends signals over the same connection, so the records, the bound
 * shortcuts and the held keys are guarded by one mutex.
 */
#include "support/FakePortal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>

// Writes the D-Bus structure (sa{sv}). The reading operator below must take the fields in the same
// order.
QDBusArgument& operator<<(QDBusArgument& argument, const SentShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SentShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// The methods that answer with a Request whose Response carries the outcome.
const QStringList requestMethods{"CreateSession", "BindShortcuts", "ListShortcuts", "SelectDevices",
                                 "Start"};

// Turns a unique bus name into the form portal object paths use: ":1.42" becomes "1_42", since a
// path element can hold neither a colon nor a dot.
QString sender(const QDBusMessage& message) {
    return message.service().mid(1).replace(u'.', u'_');
}

} // namespace

FakePortal::FakePortal(PrivateSessionBus& bus, Options options)
    : connection(bus.connect()), options(std::move(options)), responder(*this) {
    // Qt can marshal these types inside a QVariant, as list() sends them, only once they are
    // registered.
    qDBusRegisterMetaType<SentShortcut>();
    qDBusRegisterMetaType<QList<SentShortcut>>();
    // SubPath also routes calls on paths below the portal's, such as a session's Close, to the
    // responder.
    connection.registerVirtualObject(portalPath, &responder, QDBusConnection::SubPath);
    responder.moveToThread(&thread);
    thread.start();
    // The name is claimed last, so a client that finds the service also finds its object
    // registered and its thread started.
    connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

// The thread is stopped before the members go: the responder lives on it and is destroyed first,
// being declared last.
FakePortal::~FakePortal() {
    connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    connection.unregisterObject(portalPath);
    thread.quit();
    thread.wait();
}

QStringList FakePortal::calls() const {
    std::lock_guard lock(mutex);
    return called;
}

QString FakePortal::sessionHandle() const {
    std::lock_guard lock(mutex);
    return session;
}

void FakePortal::activate(const QString& handle, const QString& id) {
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
    // The explicit qulonglong keeps the signal's signature at osta{sv}; a plain 0 would go out as
    // a 32-bit integer.
    signal << QVariant::fromValue(QDBusObjectPath(handle)) << id << qulonglong(0) << QVariantMap();
    connection.send(signal);
}

void FakePortal::announce(const QString& handle, const QVariant& shortcuts) {
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface,
                                                     QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(handle)) << shortcuts;
    connection.send(signal);
}

// Entries come out sorted by id, since the map is ordered, and each carries its trigger as
// trigger_description alone.
QVariant FakePortal::list(const std::map<QString, QString>& triggers) {
    QList<SentShortcut> shortcuts;
    for (const auto& [id, trigger] : triggers)
        shortcuts << SentShortcut{id, {{QStringLiteral("trigger_description"), trigger}}};
    return QVariant::fromValue(shortcuts);
}

// With a press and then a release held, the release is recorded and answered first, then the
// press. Clearing the list means each call is answered once.
void FakePortal::passOnHeldKeys() {
    std::lock_guard lock(mutex);
    std::for_each(heldKeys.rbegin(), heldKeys.rend(), [this](const auto& held) {
        passedOn.push_back(held.first);
        connection.send(held.second);
    });
    heldKeys.clear();
}

std::vector<FakePortal::Key> FakePortal::keysPassedOn() const {
    std::lock_guard lock(mutex);
    return passedOn;
}

bool FakePortal::Responder::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // Replies are sent by answer(), some of them much later; returning true keeps Qt from sending
    // an error reply of its own.
    portal.answer(message);
    return true;
}

void FakePortal::answer(const QDBusMessage& message) {
    std::lock_guard lock(mutex);
    const QString method = message.member();
    // Recorded before any refusal, so calls() also shows methods that got an error.
    called << method;
    if (method == QLatin1String("Register") && !options.hostRegistry) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface, "none"));
        return;
    }
    const QVariantList arguments = message.arguments();
    // Arguments are the interface and then the property name. Any property but
    // AvailableDeviceTypes reads as the version, and a version of 0 makes each read fail as if the
    // interface did not exist.
    if (method == QLatin1String("Get")) {
        const uint value = arguments.value(1).toString() == QLatin1String("AvailableDeviceTypes")
                               ? options.deviceTypes
                               : options.version;
        connection.send(
            options.version
                ? message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))))
                : message.createErrorReply(QDBusError::UnknownInterface, "none"));
        return;
    }
    if (method == QLatin1String("NotifyKeyboardKeysym")) {
        // The reply is made now but kept with the key, so the caller's call stays pending until
        // passOnHeldKeys().
        heldKeys.emplace_back(Key{arguments.value(2).toInt(), arguments.value(3).toUInt() != 0},
                              message.createReply());
        return;
    }
    // The host registry, a session's Close: nothing to answer but that it was heard.
    if (!requestMethods.contains(method)) {
        connection.send(message.createReply());
        return;
    }
    // The request methods take their options as the last argument, whatever comes before; last()
    // needs at least one argument.
    const QVariantMap requestOptions = qdbus_cast<QVariantMap>(arguments.last());
    QVariantMap results;
    if (method == QLatin1String("CreateSession")) {
        // Sender ":1.42" with token "abc" gives ".../desktop/session/1_42/abc". A later
        // CreateSession replaces the handle that sessionHandle() returns.
        session = QStringLiteral("%1/session/%2/%3")
                      .arg(portalPath, sender(message),
                           requestOptions.value("session_handle_token").toString());
        results.insert(QStringLiteral("session_handle"), session);
        if (options.readsCreateSessionShortcuts) {
            store(requestOptions.value(QStringLiteral("shortcuts")));
            results.insert(QStringLiteral("shortcuts"), list(options.stored));
        }
    } else if (method == QLatin1String("BindShortcuts")) {
        store(arguments.at(1));
        // Answers everything bound, including what was stored before this call, not just what was
        // proposed.
        results.insert(QStringLiteral("shortcuts"), list(options.stored));
    } else if (method == QLatin1String("ListShortcuts")) {
        results.insert(QStringLiteral("shortcuts"), list(options.stored));
    } else if (method == QLatin1String("Start")) {
        results.insert(QStringLiteral("devices"), options.deviceTypes);
    }
    // Built from the sender and its handle_token, so the client can work out the path and
    // subscribe before the Response is sent.
    const QString request =
        QStringLiteral("%1/request/%2/%3")
            .arg(portalPath, sender(message), requestOptions.value("handle_token").toString());
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // Without a code the client has its request path but waits for a Response that does not come.
    if (!options.responseCode)
        return;
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << *options.responseCode << results;
    connection.send(response);
}

// Runs with the mutex held by answer(). If "a" is stored with "Ctrl+A", proposing "a" with
// "Ctrl+B" leaves "Ctrl+A"; a new id without a preferred_trigger is stored with an empty one.
void FakePortal::store(const QVariant& proposed) {
    for (const SentShortcut& shortcut : qdbus_cast<QList<SentShortcut>>(proposed))
        options.stored.try_emplace(
            shortcut.id, shortcut.properties.value(QStringLiteral("preferred_trigger")).toString());
}
