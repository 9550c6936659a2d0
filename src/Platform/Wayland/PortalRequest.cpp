/*
 * Sends method calls to the desktop portal over D-Bus and turns the outcome of each request into a
 * single callback. PortalRequest::send subscribes to the Response signal at a predicted path,
 * starts the optional timer and only then makes the call. The signal, the timer and a refused call
 * all end in finish, where the first to arrive wins. PortalSession::create takes the same route
 * for CreateSession and wraps the resulting handle in an object that closes the session when
 * destroyed. The version and registry questions are plain calls, with no Response to wait for.
 */
#include "Platform/Wayland/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

} // namespace

namespace Portal {

QString newToken() {
    static quint64 next = 0;
    // The count goes up before it is used, so the first token is "quillet1".
    return QStringLiteral("quillet%1").arg(++next);
}

QString handlePath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    // ":1.42" becomes "1_42".
    QString sender = bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    // For the sender ":1.42", kind "request" and token "quillet1" this gives
    // /org/freedesktop/portal/desktop/request/1_42/quillet1.
    return QStringLiteral("%1/%2/%3/%4").arg(objectPath, kind, sender, token);
}

namespace {

QDBusMessage versionQuestion(const QString& interface) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    return get;
}

uint versionIn(const QDBusReply<QDBusVariant>& reply) {
    // An error reply, a timeout among them, is not valid and so counts as version 0, the same as a
    // portal that is not there.
    return reply.isValid() ? reply.value().variant().toUInt() : 0;
}

} // namespace

uint version(const QDBusConnection& bus, const QString& interface) {
    return versionIn(bus.call(versionQuestion(interface), QDBus::Block, questionTimeoutMs));
}

void queryVersion(const QDBusConnection& bus, const QString& interface, QObject* context,
                  std::function<void(uint version)> done) {
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(versionQuestion(interface), questionTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         // Deferred, because this runs inside the watcher's own signal. The reply
                         // is read out of the watcher before `done` is entered.
                         watcher->deleteLater();
                         done(versionIn(QDBusPendingReply<QDBusVariant>(*watcher)));
                     });
}

bool registerHost(const QDBusConnection& bus, const QString& applicationID) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, objectPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    call << applicationID << QVariantMap();
    // An error of whatever kind answers false, so a front end that is too slow looks the same as
    // one without the registry.
    return bus.call(call, QDBus::Block, questionTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace Portal

PortalRequest::PortalRequest(const QDBusConnection& bus, QObject* context, Done done)
    : QObject(context), bus(bus), done(std::move(done)) {}

void PortalRequest::send(const QDBusConnection& bus, const QString& interface,
                         const QString& method, const QVariantList& arguments, QVariantMap options,
                         QObject* context, Done done,
                         std::optional<std::chrono::milliseconds> timeout) {
    auto* request = new PortalRequest(bus, context, std::move(done));
    const QString token = Portal::newToken();
    // Replaces a handle token the caller may have put in: the path listened to below is built from
    // this one, and the two must agree.
    options.insert(QStringLiteral("handle_token"), token);
    request->listen(Portal::handlePath(bus, QStringLiteral("request"), token));
    if (timeout) {
        request->timer = new QTimer(request);
        request->timer->setSingleShot(true);
        connect(request->timer, &QTimer::timeout, request, [request] {
            // The portal may still show a dialog for it: closing the request takes it away.
            request->bus.asyncCall(QDBusMessage::createMethodCall(
                Portal::service, request->path, requestInterface, QStringLiteral("Close")));
            request->finish({Outcome::timedOut, {}, QStringLiteral("no answer from the portal")});
        });
        request->timer->start(*timeout);
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(Portal::service, Portal::objectPath, interface, method);
    // The options go last, as one map argument; a method without other arguments, such as
    // CreateSession, gets just the map.
    call.setArguments(QVariantList(arguments) << options);
    // The call itself answers at once; the Response carries the decision.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            request->finish({Outcome::callFailed, {}, reply.error().message()});
            return;
        }
        // Portals older than the token scheme chose a path of their own.
        if (const QString given = reply.value().path(); given != request->path)
            request->listen(given);
    });
}

void PortalRequest::listen(const QString& requestPath) {
    // Empty only on the first call, from send. Later the old subscription is dropped, so that one
    // path at a time is listened to.
    if (!path.isEmpty())
        bus.disconnect(Portal::service, path, requestInterface, QStringLiteral("Response"), this,
                       SLOT(responded(uint, QVariantMap)));
    path = requestPath;
    bus.connect(Portal::service, path, requestInterface, QStringLiteral("Response"), this,
                SLOT(responded(uint, QVariantMap)));
}

void PortalRequest::responded(uint code, const QVariantMap& results) {
    switch (code) {
    case 0:
        finish({Outcome::success, results, {}});
        break;
    case 1:
        finish({Outcome::cancelled, results, QStringLiteral("cancelled")});
        break;
    // Code 2, and whatever other code a portal might send.
    default:
        finish({Outcome::ended, results, QStringLiteral("ended by the portal")});
        break;
    }
}

void PortalRequest::finish(Response response) {
    // An empty `done` marks a request that has already finished. A Response that comes after the
    // timeout, or an error reply that comes after either, stops here, which keeps the callback to
    // one run.
    if (!done)
        return;
    bus.disconnect(Portal::service, path, requestInterface, QStringLiteral("Response"), this,
                   SLOT(responded(uint, QVariantMap)));
    if (timer)
        timer->stop();
    // Taken out first: `done` may destroy the context, and this with it.
    const Done finished = std::exchange(done, nullptr);
    // Deferred, since finish runs within a slot or a lambda of this very object. If the callback
    // destroys the context first, this object goes with it and Qt drops the pending deletion.
    deleteLater();
    finished(response);
}

void PortalSession::create(const QDBusConnection& bus, const QString& interface,
                           QVariantMap options, QObject* context, Created done) {
    const QString tokenKey = QStringLiteral("session_handle_token");
    if (!options.contains(tokenKey))
        options.insert(tokenKey, Portal::newToken());
    // Read back before `options` is moved into the call, so that the fallback path is built from
    // the token actually sent, whether the caller's or a new one.
    const QString token = options.value(tokenKey).toString();
    PortalRequest::send(
        bus, interface, QStringLiteral("CreateSession"), {}, std::move(options), context,
        [bus, expected = Portal::handlePath(bus, QStringLiteral("session"), token),
         done = std::move(done)](const PortalRequest::Response& response) {
            if (response.outcome != PortalRequest::Outcome::success) {
                done(nullptr, response);
                return;
            }
            // Portals answer it as a string; older portal documentation named it an object path.
            QString handle = response.results.value(QStringLiteral("session_handle")).toString();
            if (handle.isEmpty())
                handle = expected;
            done(std::make_unique<PortalSession>(bus, handle), response);
        });
}

PortalSession::PortalSession(const QDBusConnection& bus, const QString& handle)
    : bus(bus), sessionHandle(handle) {
    // `this->` matters here: the parameter of the same name is const, and connect is not a const
    // method.
    this->bus.connect(Portal::service, sessionHandle, sessionInterface, QStringLiteral("Closed"),
                      this, SLOT(closedByPortal()));
}

PortalSession::~PortalSession() {
    close();
}

void PortalSession::close() {
    if (!open)
        return;
    // Cleared first, so a second close, such as the destructor's after an explicit one, sends
    // nothing. The Closed signal is then unsubscribed before Close goes out, so ending the session
    // from this side does not run onClosed.
    open = false;
    bus.disconnect(Portal::service, sessionHandle, sessionInterface, QStringLiteral("Closed"), this,
                   SLOT(closedByPortal()));
    bus.asyncCall(QDBusMessage::createMethodCall(Portal::service, sessionHandle, sessionInterface,
                                                 QStringLiteral("Close")));
}

void PortalSession::closedByPortal() {
    if (!open)
        return;
    // From here on close sends nothing, as the portal has already dropped the session.
    open = false;
    if (onClosed)
        onClosed();
}

#include "moc_PortalRequest.cpp"
