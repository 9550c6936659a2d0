#pragma once
// The main queue over Qt's event loop.

#include "Platform/MainQueue.h"

#include <QElapsedTimer>

class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();

    double now() const override;
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    void runSlice(double seconds) override;

private:
    QElapsedTimer clock;
};
