/*
 * Builds application objects from X11 windows or process ids and tells later whether the process
 * is still the same one. ofWindow() gathers the pid and the names from window properties and
 * passes them to ofProcess(), which adds what /proc says, settles on one identity, checks the
 * names for a terminal's and maps the identity to a system identifier. The names and the start
 * time are taken once, at construction; isTerminated() reads /proc again and compares.
 */
#include "Platform/Linux/X11Application.h"

#include "Platform/Linux/Terminals.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

// The product's own identity, which its desktop file is also named after.
const QString ownIdentity = QStringLiteral("app.quillet.Quillet");

// /proc/<pid>/stat's 22nd field, the start time since boot; empty once the process is gone.
QByteArray processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(4096);
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The first part is field 3, the state, so index 19 is field 22 (3 + 19). A shorter line gives
    // an empty time.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// Takes the id out of the process's systemd scope: "app-flatpak-org.example.My-App-1234.scope"
// gives "org.example.My-App", since the last hyphen and number are left outside the captured part.
std::optional<QString> flatpakIdOf(qint64 pid) {
    QFile cgroup(QStringLiteral("/proc/%1/cgroup").arg(pid));
    if (!cgroup.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression scope(QStringLiteral(R"(app-flatpak-([\w.-]+)-\d+\.scope)"));
    const auto match = scope.match(QString::fromUtf8(cgroup.read(64 * 1024)));
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

// The name the process was started by, as the kernel keeps it (at most 15 characters).
std::optional<QString> commandNameOf(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The kernel ends the name with a newline, which has to go before names are compared.
    const QString name = QString::fromUtf8(comm.read(64)).trimmed();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// An empty property counts as an absent one, so that the next source of a name gets its turn.
std::optional<QString> textProperty(X11::WindowId window, const char* property) {
    const QByteArray value = X11::bytes(window, X11::atom(property));
    return value.isEmpty() ? std::nullopt : std::optional(QString::fromUtf8(value));
}

} // namespace

ApplicationHandle X11Application::ofWindow(X11::WindowId window) {
    const auto pids = X11::longs(window, X11::atom("_NET_WM_PID"));
    // A pid of 0 names no process and is treated like a missing property.
    if (pids.empty() || pids.front() == 0)
        return nullptr;
    const auto pid = qint64(pids.front());

    // WM_CLASS is the instance name and the class name, each ending in a NUL.
    const QList<QByteArray> windowClass = X11::bytes(window, X11::atom("WM_CLASS")).split('\0');
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty rest: index 1 is the class, index
    // 0 the instance. An empty part becomes an absent name.
    const std::optional<QString> className = windowClass.size() > 1 && !windowClass[1].isEmpty()
                                                 ? std::optional(QString::fromUtf8(windowClass[1]))
                                                 : std::nullopt;
    const std::optional<QString> instanceName =
        windowClass.isEmpty() || windowClass.front().isEmpty()
            ? std::nullopt
            : std::optional(QString::fromUtf8(windowClass.front()));

    // The first property present wins: a desktop-file id says more than a window class.
    const std::optional<QString> windowIdentity = [&] {
        if (auto gtk = textProperty(window, "_GTK_APPLICATION_ID"))
            return gtk;
        if (auto kde = textProperty(window, "_KDE_NET_WM_DESKTOP_FILE"))
            return kde;
        return className;
    }();
    return ofProcess(pid, windowIdentity, className, instanceName);
}

// Identity is settled in this order: our own process, the Flatpak id, the caller's `identity`, the
// command name. It stays absent when none of them is known.
ApplicationHandle X11Application::ofProcess(qint64 pid, const std::optional<QString>& identity,
                                            const std::optional<QString>& name,
                                            const std::optional<QString>& instanceName) {
    std::optional<QString> found;
    // Our own windows must carry the same identifier that ownIdentifier() returns, whatever their
    // class says.
    if (pid == QCoreApplication::applicationPid())
        found = ownIdentity;
    if (!found)
        found = flatpakIdOf(pid);
    if (!found)
        found = identity;
    // Some windows name no class at all (GTK 4 outside an application object).
    const std::optional<QString> command = commandNameOf(pid);
    if (!found)
        found = command;
    bool terminal = false;
    // `found` is tested as it was before systemIdentifier() maps it.
    for (const std::optional<QString>& known : {found, name, instanceName, command})
        terminal = terminal || (known && Terminals::isTerminalName(*known));
    // The identifier is mapped, but a display name borrowed from `found` is the unmapped one.
    return ApplicationHandle(
        new X11Application(pid, found ? std::optional(systemIdentifier(*found)) : std::nullopt,
                           name ? name : found, terminal));
}

QString X11Application::systemIdentifier(const QString& identity) {
    // Desktop-file ids and window classes (lower-cased) of the applications the system treats
    // apart, mostly the Chromium-based browsers and apps, by the identifiers it knows them by.
    static const QHash<QString, QString> known = {
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-beta"), QStringLiteral("com.google.Chrome.beta")},
        {QStringLiteral("google-chrome-unstable"), QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("com.microsoft.edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("vivaldi-stable"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("com.opera.opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("slack"), QStringLiteral("com.tinyspeck.slackmacgap")},
        {QStringLiteral("com.slack.slack"), QStringLiteral("com.tinyspeck.slackmacgap")},
        {QStringLiteral("discord"), QStringLiteral("com.hnc.Discord")},
        {QStringLiteral("com.discordapp.discord"), QStringLiteral("com.hnc.Discord")},
        {QStringLiteral("microsoft teams - preview"), QStringLiteral("com.microsoft.teams")},
        {QStringLiteral("teams-for-linux"), QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("com.github.ismaelmartinez.teams_for_linux"),
         QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("chromium"), QStringLiteral("org.chromium.Chromium")},
    };
    // The look-up ignores case, while an identity not in the table comes back with its case kept:
    // "Google-chrome" gives "com.google.Chrome", "org.example.App" stays as it is.
    return known.value(identity.toLower(), identity);
}

QString X11Application::ownIdentifier() {
    return ownIdentity;
}

X11Application::X11Application(qint64 pid, std::optional<QString> identifier,
                               std::optional<QString> name, bool namedAsTerminal)
    : pid(pid), identifier(std::move(identifier)), name(std::move(name)),
      namedAsTerminal(namedAsTerminal), startTime(processStartTime(pid)) {}

// A vanished process reads as an empty time and a reused pid as a different one, so both count as
// terminated. An application whose time could not be read at construction counts as terminated
// from the start.
bool X11Application::isTerminated() const {
    return startTime.isEmpty() || processStartTime(pid) != startTime;
}
