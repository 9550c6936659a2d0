/*
 * Starts Qt once per process and reads processor time and peak memory from the kernel;
 * constructing a PeakMemory before the measured work resets the peak that the static mebibytes()
 * reads afterwards.
 */
#include "BenchSupport.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <ctime>

namespace BenchSupport {

void ensureApplication() {
    [[maybe_unused]] static QGuiApplication* application = [] {
        // Must be set before the constructor below, which picks the platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // QGuiApplication keeps referring to argc and argv, so they have to outlive this lambda.
        static int argc = 1;
        static char name[] = "quillet_bench";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
}

double threadTimeMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

PeakMemory::PeakMemory() {
    // Writing 5 resets the peak.
    QFile reset("/proc/self/clear_refs");
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
}

double PeakMemory::mebibytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& entry : status.readAll().split('\n')) {
        // The kernel counts in kB: "VmHWM:   20480 kB" is cut to "20480", and 20480 / 1024 gives
        // 20 MiB.
        if (entry.startsWith("VmHWM:"))
            return entry.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

} // namespace BenchSupport
