#include "Shell/TriggerCommand.h"

#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <cstdio>

namespace TriggerCommand {
namespace {

constexpr int failed = 1;
// A copy started here needs its display, its accessibility bus and its bus name: a few seconds on
// a loaded machine, far less usually.
constexpr double startPatience = 15.0;
constexpr double startPollStep = 0.02;
constexpr int callTimeoutMs = 5000;

int fail(const QString& message) {
    std::fprintf(stderr, "quillet: %s\n", qPrintable(message));
    return failed;
}

bool isRunning(QDBusConnection& bus) {
    return bus.interface()->isServiceRegistered(ServicesBus::serviceName);
}

// A copy of `program` of its own, outliving this process; it must not write into this command's
// output, which ends with it.
bool startDetached(const QString& program) {
    QProcess copy;
    copy.setProgram(program);
    copy.setStandardInputFile(QProcess::nullDevice());
    copy.setStandardOutputFile(QProcess::nullDevice());
    copy.setStandardErrorFile(QProcess::nullDevice());
    return copy.startDetached();
}

// Starts a copy through the bus's activation (the installed service file), else as `program`,
// and waits until it holds its name.
bool start(QDBusConnection& bus, const QString& program) {
    if (!bus.interface()->startService(ServicesBus::serviceName).isValid() &&
        !startDetached(program))
        return false;
    MainQueue& queue = Platform::mainQueue();
    const double deadline = queue.now() + startPatience;
    while (!isRunning(bus)) {
        if (queue.now() >= deadline)
            return false;
        queue.runSlice(startPollStep);
    }
    return true;
}

} // namespace

int run(ServicesBus::SelectionFlow flow, QDBusConnection bus, const QString& program) {
    if (!bus.isConnected())
        return fail(QStringLiteral("there is no session bus to reach Quillet on"));
    if (!isRunning(bus) && !start(bus, program))
        return fail(QStringLiteral("Quillet did not start"));
    const QString method = flow == ServicesBus::SelectionFlow::preview
                               ? QStringLiteral("polishSelection")
                               : QStringLiteral("polishSelectionNow");
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(ServicesBus::serviceName, ServicesBus::objectPath,
                                                ServicesBus::serviceName, method),
                 QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("Quillet did not answer: %1").arg(reply.errorMessage()));
    return 0;
}

} // namespace TriggerCommand
