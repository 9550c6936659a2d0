#pragma once
// Calls to the desktop portals (org.freedesktop.portal.*), which a Wayland desktop offers in place
// of what X11 let every client do. A portal answers such a call at once with the path of a Request
// object, and later, once it (or the user, in a dialog) has decided, with that object's Response
// signal. The path follows from the caller's bus name and a token of the caller's choosing, so the
// signal is subscribed to before the call goes out and a quick answer cannot be missed.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Portal {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A token for handle_token or session_handle_token, unique within this process.
QString newToken();
// The object path the portal gives the request or session made on `bus` with `token`
// ("request" or "session" as `kind`).
QString handlePath(const QDBusConnection& bus, const QString& kind, const QString& token);

// How long a plain question to the portal may take: the first one may have to start it (about
// 0.4 s measured with KDE's backend).
constexpr int questionTimeoutMs = 3000;

// The version of the portal `interface`, or 0 where the desktop offers no such portal (or no
// portal at all). Waits for the answer.
uint version(const QDBusConnection& bus, const QString& interface);
// The same without waiting: calls `done` with it, unless `context` is destroyed first.
void queryVersion(const QDBusConnection& bus, const QString& interface, QObject* context,
                  std::function<void(uint version)> done);

// Tells the portal which desktop entry this process belongs to, where its front end has a host
// registry (xdg-desktop-portal 1.18 and later), and answers whether it has one. The portal takes
// the identity from the first call it sees, so this goes once, before any other call on `bus`
// (the shortcuts' start-up makes it on the session bus). Front ends without the registry read the
// identity from the systemd unit the process runs in (`app-app.quillet.Quillet-….scope` when a
// desktop starts it from its desktop entry), if any.
bool registerHost(const QDBusConnection& bus, const QString& applicationID);

} // namespace Portal

// One call that answers with a Response. It lives until `done` has run, or until its context is
// destroyed, which cancels it quietly.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        success,    // response 0
        cancelled,  // response 1: the user said no
        ended,      // response 2: the portal ended it otherwise
        timedOut,   // no response within the time allowed
        callFailed, // the call itself was refused (no such portal or method, bad arguments)
    };
    struct Response {
        Outcome outcome = Outcome::callFailed;
        QVariantMap results;
        QString error; // what went wrong, for the log; empty on success
    };
    using Done = std::function<void(const Response&)>;

    // Long enough for a portal that starts its backend on first use (about 0.4 s measured); a call
    // that waits on the user passes none.
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    // Calls `method` of the portal `interface` with `arguments` followed by `options`, to which the
    // handle token is added. `done` is called once, on the main thread, unless `context` goes
    // first; with no `timeout` the call waits as long as the portal does.
    static void send(const QDBusConnection& bus, const QString& interface, const QString& method,
                     const QVariantList& arguments, QVariantMap options, QObject* context,
                     Done done, std::optional<std::chrono::milliseconds> timeout = defaultTimeout);

private slots:
    void responded(uint code, const QVariantMap& results);

private:
    PortalRequest(const QDBusConnection& bus, QObject* context, Done done);
    void listen(const QString& path);
    void finish(Response response);

    QDBusConnection bus;
    QString path;
    Done done;
    QTimer* timer = nullptr; // owned as a child
};

// A session on a portal, made by its CreateSession: the handle that later calls name, closed when
// this goes. The portal may also end it (the user revoked it, the backend stopped).
class PortalSession : public QObject {
    Q_OBJECT

public:
    using Created = std::function<void(std::unique_ptr<PortalSession> session,
                                       const PortalRequest::Response& response)>;

    // Calls CreateSession of `interface` with `options` and hands over the session on success,
    // null otherwise, with the portal's response either way. The handle token is added, and the
    // session's token unless `options` holds one (some desktops name what they store after it).
    static void create(const QDBusConnection& bus, const QString& interface, QVariantMap options,
                       QObject* context, Created done);

    PortalSession(const QDBusConnection& bus, const QString& handle);
    ~PortalSession() override;

    const QString& handle() const { return sessionHandle; }
    // Whether the portal still holds the session.
    bool isOpen() const { return open; }
    // Ends the session; nothing more arrives for it.
    void close();

    // Called once when the portal ends the session itself.
    std::function<void()> onClosed;

private slots:
    void closedByPortal();

private:
    QDBusConnection bus;
    QString sessionHandle;
    bool open = true;
};
