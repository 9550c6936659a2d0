#pragma once
// The main thread's queue and clock: everything the system schedules goes through it, so the same
// code runs on Qt's event loop in the application and in virtual time in the tests.

#include <functional>

class MainQueue {
public:
    using Task = std::function<void()>;

    virtual ~MainQueue() = default;

    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    // Runs the task on the main thread after the tasks already queued. Safe from any thread.
    virtual void post(Task task) = 0;
    // Runs the task on the main thread once `seconds` have passed. Safe from any thread.
    virtual void postAfter(double seconds, Task task) = 0;
    // Serves the main loop for `seconds` and returns; called on the main thread by code that waits
    // for something another party does (a key release, the clipboard) without blocking the loop.
    virtual void runSlice(double seconds) = 0;
};
