/*
 * Runs a scripted loopback server and then the application against it, with both keeping their
 * files in one temporary folder. The constructor works in a fixed order: the server reports its
 * port, the port goes into the settings, and the application starts once those are on disk. Waits
 * serve the event loop, through which the application's output is gathered into the log with the
 * time of each read. Further commands get the same environment, so they share the application's
 * settings.
 */
#include "e2e/QuilletProcess.h"

#include "Platform/Linux/RealDesktop.h"
#include "Platform/Linux/SecretServiceKeyring.h"
#include "e2e/DesktopWindows.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <X11/X.h>

#include <algorithm>

namespace {

constexpr int patienceMilliseconds = 20000;
const QString serviceName = QStringLiteral("app.quillet.Quillet");

// Serves the event loop between checks, so that process states change and readLog() runs while a
// test waits. A condition that already holds returns at once.
bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, patienceMilliseconds);
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(patienceMilliseconds)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

QuilletProcess::QuilletProcess(const Reply& reply, Launch launch) {
    const bool chatAPI = !reply.apiKey.isEmpty();
    QStringList arguments{
        QStringLiteral("--reply"),    reply.text,
        QStringLiteral("--pieces"),   QString::number(reply.pieces),
        QStringLiteral("--requests"), folder.filePath(QStringLiteral("requests"))};
    if (chatAPI)
        arguments << QStringLiteral("--key") << reply.apiKey;
    else
        arguments << QStringLiteral("--rate") << QString::number(reply.rate);
    standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standIn.start(qEnvironmentVariable("QUILLET_E2E") + (chatAPI
                                                             ? QStringLiteral("/chat-api-standin")
                                                             : QStringLiteral("/ollama-standin")),
                  arguments);
    waitFor([this] { return standIn.canReadLine(); });
    const QString baseURL =
        QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(standIn.readLine().trimmed());

    QDir(folder.path()).mkpath(QStringLiteral("config/Quillet"));
    QSettings settings(settingsFile(), QSettings::IniFormat);
    if (chatAPI) {
        settings.setValue(QStringLiteral("engineChoice"), QStringLiteral("openAICompatible"));
        settings.setValue(QStringLiteral("openAIBaseURL"), baseURL);
        // The private keyring must be up before the key is written below.
        keyring.emplace();
        if (!keyring->isReady())
            qWarning("The private keyring did not start");
    } else {
        settings.setValue(QStringLiteral("engineChoice"), QStringLiteral("ollama"));
        settings.setValue(QStringLiteral("ollamaBaseURL"), baseURL);
    }
    if (chatAPI && reply.keyInKeyring) {
        // Empty means no answer yet and false a refused write, so the wait ends on either answer.
        std::optional<bool> stored;
        SecretServiceKeyring().write(QStringLiteral("API key for ") + baseURL, reply.apiKey,
                                     [&](bool kept) { stored = kept; });
        if (!waitFor([&] { return stored.has_value(); }) || !*stored)
            qWarning("The API key could not be stored in the private keyring");
    }
    // Puts the settings on disk before the application starts. Left to the destructor of
    // `settings`, they would be written only after the start below.
    settings.sync();

    application.setProcessEnvironment(environment());
    application.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&application, &QProcess::readyRead, [this] { readLog(); });
    started = std::chrono::steady_clock::now();
    if (launch == Launch::now)
        application.start(qEnvironmentVariable("QUILLET_BINARY"), {});
}

QuilletProcess::~QuilletProcess() {
    // The application goes first, while its server, keyring and settings folder still exist.
    stop(application);
    stop(standIn);
}

QProcessEnvironment QuilletProcess::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // settingsFile() names Quillet/Quillet.conf below this same folder, so both sides must change
    // together.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       folder.filePath(QStringLiteral("config")));
    // On a Wayland desktop the application chooses its platform itself, as a user's would.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt may otherwise log to the system journal when standard error is no terminal, and the log
    // kept here would miss those lines.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // The test runner's own a11y and locale settings reach the application unchanged.
    return environment;
}

bool QuilletProcess::waitUntilLaunched() {
    // Part of both conditions below, so that an application that dies ends the wait early; the
    // last check then turns that into false.
    const auto ended = [this] { return application.state() == QProcess::NotRunning; };
    // The icon docks as soon as it is shown, which can be before the rest of the launch.
    return waitFor([&] {
               return DesktopWindows::trayIconOf(application.processId()).has_value() || ended();
           }) &&
           waitFor([&] {
               return !DesktopWindows::accessiblesOf(application.processId()).empty() || ended();
           }) &&
           !ended();
}

bool QuilletProcess::waitUntilOnTheBus() {
    return waitFor([this] {
               return QDBusConnection::sessionBus().interface()->isServiceRegistered(serviceName) ||
                      application.state() == QProcess::NotRunning;
           }) &&
           application.state() != QProcess::NotRunning;
}

bool QuilletProcess::holdsHotKeys() {
    // A grab another client cannot take is Quillet's.
    OtherClient probe;
    // The combination is Control and Mod1 (usually Alt) with P. A grab that succeeds shows that no
    // one held it, so the answer is false.
    return !probe.grabKey(Keyboard::keycode("p"), ControlMask | Mod1Mask);
}

qint64 QuilletProcess::processId() const {
    return application.processId();
}

bool QuilletProcess::isRunning() const {
    return application.state() != QProcess::NotRunning;
}

bool QuilletProcess::waitUntilEnded() {
    return waitFor([this] { return application.state() == QProcess::NotRunning; });
}

int QuilletProcess::exitStatus() const {
    return application.exitCode();
}

bool QuilletProcess::waitForLog(const QString& text) {
    // Searches the whole log from its start, so a line written before the call counts too. To tell
    // a repeated line from an earlier one, use logArrival() with the earlier length of the log.
    return waitFor([&] { return logged.contains(text); });
}

QString QuilletProcess::log() const {
    return logged;
}

std::optional<std::chrono::steady_clock::time_point>
QuilletProcess::logArrival(const QString& text, qsizetype from) const {
    const qsizetype at = logged.indexOf(text, from);
    if (at < 0)
        return std::nullopt;
    // Each entry holds the log's length after a read, so the first length greater than `at`
    // belongs to the read that brought the text's first character. With lengths 40 and 95, a text
    // at 39 came with the first read and one at 40 with the second.
    const auto read = std::ranges::find_if(reads, [&](const auto& end) { return end.first > at; });
    return read == reads.end() ? std::nullopt : std::optional(read->second);
}

void QuilletProcess::readLog() {
    logged += QString::fromUtf8(application.readAll());
    // The length is taken after appending, which keeps the entries in ascending order, as the
    // search in logArrival() needs.
    reads.emplace_back(logged.size(), std::chrono::steady_clock::now());
}

QString QuilletProcess::settingsFile() const {
    return folder.filePath(QStringLiteral("config/Quillet/Quillet.conf"));
}

QString QuilletProcess::storedSetting(const QString& key) const {
    return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString();
}

int QuilletProcess::requestCount() const {
    return int(requests().size());
}

QList<QByteArray> QuilletProcess::requests() const {
    QFile file(folder.filePath(QStringLiteral("requests")));
    // Without a file there are no requests, so requestCount() is 0.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> bodies = file.readAll().split('\n');
    // "a\nb\n" splits into "a", "b" and an empty piece, and an empty file into one empty piece, so
    // the list is never empty here. A last line still without its line end is dropped as well,
    // until it is complete.
    bodies.removeLast(); // after the last line's end
    return bodies;
}

QuilletProcess::Run QuilletProcess::runSecondCopy() const {
    return runCommand({});
}

// The caller owns the process and must keep it until it has ended, since destroying a running
// QProcess kills it. Returns without waiting for the start.
std::unique_ptr<QProcess> QuilletProcess::startCommand(const QStringList& arguments) const {
    auto command = std::make_unique<QProcess>();
    command->setProcessEnvironment(environment());
    command->setProcessChannelMode(QProcess::MergedChannels);
    command->start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    return command;
}

QuilletProcess::Run QuilletProcess::finish(QProcess& command) {
    // Waiting through the event loop, rather than blocking on the command, keeps the application's
    // log being read meanwhile. A command that outlasts the wait is killed and reported as -1,
    // with what it had printed so far.
    if (!waitFor([&] { return command.state() == QProcess::NotRunning; })) {
        command.kill();
        command.waitForFinished();
        return {-1, QString::fromUtf8(command.readAll())};
    }
    return {command.exitCode(), QString::fromUtf8(command.readAll())};
}

QuilletProcess::Run QuilletProcess::runCommand(const QStringList& arguments,
                                               const QByteArray& input) const {
    const std::unique_ptr<QProcess> command = startCommand(arguments);
    command->write(input);
    // The input is only buffered at this point and is sent while finish() serves the event loop.
    // The channel closes after the last byte, so the command sees the end of its input, at once
    // when `input` is empty.
    command->closeWriteChannel();
    return finish(*command);
}

QuilletProcess::Run QuilletProcess::polishFromTerminal(const QStringList& arguments,
                                                       const QByteArray& draft) const {
    return runCommand(QStringList{QStringLiteral("polish")} + arguments, draft);
}
