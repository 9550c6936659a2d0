#include "Core/BusyCount.h"

#include <algorithm>

void BusyCount::report(bool busy) {
    const bool wasBusy = isBusy();
    // An end with no run started would otherwise hide the next run's work.
    working = busy ? working + 1 : std::max(working - 1, 0);
    if (isBusy() != wasBusy)
        emit busyChanged(isBusy());
}

#include "moc_BusyCount.cpp"
