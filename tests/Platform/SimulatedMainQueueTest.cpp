/*
 * Checks the virtual clock and task order of the simulated queue, and that nested platforms are
 * restored. Tasks are posted through the `MainQueue` interface, while the desktop's own queue is
 * advanced or drained by the test; time moves only as that happens.
 */
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(SimulatedMainQueue, RunsTasksInDueOrderInVirtualTime) {
    SimulatedDesktop desktop;
    MainQueue& queue = Platform::mainQueue();
    std::vector<std::pair<int, double>> ran;
    // Makes a task that notes its id and the time it ran. `id` is captured by value because the
    // parameter is gone by the time the task runs.
    auto record = [&](int id) { return [&, id] { ran.emplace_back(id, queue.now()); }; };

    queue.postAfter(0.3, record(3));
    queue.post(record(1));
    queue.postAfter(0.1, record(2));
    queue.postAfter(0.1, record(22)); // same due time: posting order

    // Runs what is due by 0.2 and leaves the task due at 0.3 waiting. The clock ends at 0.2, not
    // at the last task's 0.1.
    desktop.mainQueue().advance(0.2);
    EXPECT_EQ(ran, (std::vector<std::pair<int, double>>{{1, 0.0}, {2, 0.1}, {22, 0.1}}));
    EXPECT_DOUBLE_EQ(queue.now(), 0.2);

    EXPECT_TRUE(desktop.mainQueue().runUntilIdle());
    EXPECT_EQ(ran.back(), std::make_pair(3, 0.3));
}

TEST(SimulatedMainQueue, SliceServesTasksDueWithinIt) {
    SimulatedDesktop desktop;
    MainQueue& queue = Platform::mainQueue();
    bool released = false;
    queue.postAfter(0.2, [&] { released = true; });

    // The shape of a bounded wait: poll in 0.01 s slices until the condition or the deadline.
    double waitedUntil = 0;
    // The wait is itself a task, so `runSlice` has to serve other tasks from inside a running one.
    // About twenty slices of 0.01 reach the release at 0.2, well before the deadline of 0.5;
    // adding them up rounds, hence the tolerance.
    queue.post([&] {
        const double deadline = queue.now() + 0.5;
        while (queue.now() < deadline && !released)
            queue.runSlice(0.01);
        waitedUntil = queue.now();
    });
    desktop.mainQueue().runUntilIdle();
    EXPECT_TRUE(released);
    EXPECT_NEAR(waitedUntil, 0.2, 1e-9);
}

TEST(SimulatedMainQueue, RunUntilWaitsForTasksFromOtherThreads) {
    SimulatedDesktop desktop;
    bool delivered = false;
    std::thread worker([] { Platform::mainQueue().post([] {}); });
    Platform::mainQueue().post([&] { delivered = true; });
    EXPECT_TRUE(desktop.mainQueue().runUntil([&] { return delivered; }));
    // Joined before the last drain, so that the worker's task has been posted by then and the
    // thread is done with the desktop.
    worker.join();
    EXPECT_TRUE(desktop.mainQueue().runUntilIdle());
}

TEST(SimulatedMainQueue, ReportsATaskThatNeverStopsRescheduling) {
    SimulatedDesktop desktop;
    // Captures itself by reference, so the variable has to outlive the runs of its copies. Each
    // run posts another a second later, so only the limit passed to `runUntilIdle` ends the drain.
    std::function<void()> again = [&] { Platform::mainQueue().postAfter(1, again); };
    Platform::mainQueue().post(again);
    EXPECT_FALSE(desktop.mainQueue().runUntilIdle(50));
}

TEST(PlatformScope, RestoresThePreviousDesktop) {
    SimulatedDesktop outer;
    MainQueue* outerQueue = &Platform::mainQueue();
    {
        SimulatedDesktop inner;
        EXPECT_NE(&Platform::mainQueue(), outerQueue);
    }
    EXPECT_EQ(&Platform::mainQueue(), outerQueue);
}
