#include "Platform/Wayland/KWinPanelAbove.h"

#include "Core/Log.h"
#include "Platform/Screens.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QStandardPaths>

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// KWin knows a loaded script by this name; one copy of Quillet runs at a time.
const QString pluginName = QStringLiteral("app.quillet.Quillet.panelAbove");
// KWin answers at once; a compositor that does not must not hold up the start.
constexpr int callTimeoutMs = 1000;

// Windows of this process titled as the panel, now and as they come; the title may come after
// the window.
const char* const scriptSource = R"(function keep(window) {
    if (window.pid === %1 && window.caption === "%2")
        window.keepAbove = true;
}
function watch(window) {
    keep(window);
    window.captionChanged.connect(function () { keep(window); });
}
workspace.clientList().forEach(watch);
workspace.clientAdded.connect(watch);
)";

QDBusMessage callScripting(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
}

} // namespace

KWinPanelAbove::KWinPanelAbove()
    : script(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                 .filePath(QStringLiteral("quillet-panel-above-XXXXXX.js"))),
      watcher(kwinService, QDBusConnection::sessionBus(),
              QDBusServiceWatcher::WatchForRegistration) {
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &watcher,
                     [this] { load(); });
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus && bus->isServiceRegistered(kwinService))
        load();
}

KWinPanelAbove::~KWinPanelAbove() {
    if (loaded)
        callScripting(QStringLiteral("unloadScript"), {pluginName});
}

void KWinPanelAbove::load() {
    if (loaded)
        return;
    if (!script.isOpen() && !script.open())
        return;
    script.resize(0);
    script.write(QString::fromLatin1(scriptSource)
                     .arg(QCoreApplication::applicationPid())
                     .arg(QString::fromLatin1(Screens::panelTitle))
                     .toUtf8());
    script.flush();
    // A copy that ended without unloading its script left it behind.
    callScripting(QStringLiteral("unloadScript"), {pluginName});
    const QDBusMessage id =
        callScripting(QStringLiteral("loadScript"), {script.fileName(), pluginName});
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().value(0).toInt() < 0 ||
        callScripting(QStringLiteral("start")).type() != QDBusMessage::ReplyMessage) {
        Log::startup().error(QStringLiteral("KWin did not take the script that keeps the preview "
                                            "above other windows"));
        return;
    }
    loaded = true;
    Log::startup().info(
        QStringLiteral("KWin keeps the preview above other windows (a script for this session)"));
}
