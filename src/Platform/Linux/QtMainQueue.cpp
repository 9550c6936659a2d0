/*
 * Schedules tasks on the application object's thread through Qt's event loop and counts time in
 * seconds from the queue's construction. The application object must exist before anything is
 * posted.
 */
#include "Platform/Linux/QtMainQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {
int milliseconds(double seconds) {
    // Negative delays become 0 and others round to the nearest millisecond: 0.0016 s gives 2,
    // 0.0004 s gives 0.
    return int(std::lround(std::max(seconds, 0.0) * 1000));
}

void onMainThread(std::function<void()> task) {
    // Queued even when called on the main thread, so a task never runs inside the call that posts
    // it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}
} // namespace

QtMainQueue::QtMainQueue() {
    clock.start();
}

double QtMainQueue::now() const {
    return double(clock.nsecsElapsed()) / 1e9;
}

void QtMainQueue::post(Task task) {
    onMainThread(std::move(task));
}

void QtMainQueue::postAfter(double seconds, Task task) {
    auto start = [delay = milliseconds(seconds), task = std::move(task)]() mutable {
        QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), std::move(task));
    };
    // A timer belongs to the thread that starts it, so it is always started on the main thread.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        start();
    else
        onMainThread(std::move(start));
}

// Other queued tasks and events run inside this nested loop, so a caller's state may have changed
// by the time it returns.
void QtMainQueue::runSlice(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds(seconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
