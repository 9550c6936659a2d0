/*
 * Keeps tasks in a map sorted by due time and posting number, so the first entry is the next to
 * run. The run methods all go through runNextDueBy, which moves the clock to the task's due time
 * and then calls it. The mutex guards the map and the clock, so other threads can post meanwhile.
 */
#include "Platform/Simulated/SimulatedMainQueue.h"

#include <limits>

double SimulatedMainQueue::now() const {
    std::lock_guard lock(mutex);
    return clock;
}

void SimulatedMainQueue::post(Task task) {
    postAfter(0, std::move(task));
}

void SimulatedMainQueue::postAfter(double seconds, Task task) {
    {
        std::lock_guard lock(mutex);
        // A negative delay counts as 0. The sequence number keeps keys unique and equal due times
        // in posting order: at clock 5, two first posts with delay 2 get (7, 0) and (7, 1).
        tasks.emplace(Key{clock + std::max(seconds, 0.0), nextSequence++}, std::move(task));
    }
    posted.notify_all();
}

void SimulatedMainQueue::runSlice(double seconds) {
    advance(seconds);
}

void SimulatedMainQueue::advance(double seconds) {
    // The deadline is fixed up front, and tasks posted along the way run too if due by it: in
    // advance(3) from 0, a task at 1 that posts another 1 later sees it run at 2.
    const double deadline = now() + std::max(seconds, 0.0);
    while (runNextDueBy(deadline)) {
    }
    std::lock_guard lock(mutex);
    clock = std::max(clock, deadline);
}

bool SimulatedMainQueue::runUntilIdle(int maxTasks) {
    for (int ran = 0; ran < maxTasks; ++ran) {
        if (!runNextDueBy(std::numeric_limits<double>::infinity()))
            return true;
    }
    return false;
}

bool SimulatedMainQueue::runUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds realTimeLimit) {
    const auto giveUp = std::chrono::steady_clock::now() + realTimeLimit;
    while (!done()) {
        if (runNextDueBy(std::numeric_limits<double>::infinity()))
            continue;
        std::unique_lock lock(mutex);
        if (!posted.wait_until(lock, giveUp, [this] { return !tasks.empty(); }))
            return done();
    }
    return true;
}

std::size_t SimulatedMainQueue::pendingCount() const {
    std::lock_guard lock(mutex);
    return tasks.size();
}

bool SimulatedMainQueue::runNextDueBy(double limit) {
    Task task;
    {
        std::lock_guard lock(mutex);
        if (tasks.empty() || tasks.begin()->first.first > limit)
            return false;
        auto next = tasks.extract(tasks.begin());
        clock = std::max(clock, next.key().first);
        task = std::move(next.mapped());
    }
    // Called with the mutex released, since a task may itself post or ask for the time, which
    // locks it again.
    task();
    return true;
}
