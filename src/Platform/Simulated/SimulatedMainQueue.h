#pragma once
// The main queue in virtual time: tasks run in the order of their due time (then of posting), and
// time moves only when a test or a slice of the system's own waits moves it.

#include "Platform/MainQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

class SimulatedMainQueue final : public MainQueue {
public:
    double now() const override;
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    void runSlice(double seconds) override;

    // Control: moves virtual time forward by `seconds`, running every task that falls due.
    void advance(double seconds);
    // Control: runs tasks, moving time to each one's due time, until none is left. Returns false if
    // it gave up after `maxTasks` (a task that keeps rescheduling itself).
    bool runUntilIdle(int maxTasks = 100000);
    // Control: runs tasks as they come, waiting in real time for tasks posted from other threads,
    // until `done` holds. Returns false if `realTimeLimit` passed first.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds realTimeLimit = std::chrono::seconds(10));
    // Control: the number of tasks waiting, due or not.
    std::size_t pendingCount() const;

private:
    using Key = std::pair<double, std::uint64_t>;

    // Runs the earliest task if it is due no later than `limit`; false if there is none.
    bool runNextDueBy(double limit);

    mutable std::mutex mutex;
    std::condition_variable posted;
    std::map<Key, Task> tasks;
    std::uint64_t nextSequence = 0;
    double clock = 0;
};
