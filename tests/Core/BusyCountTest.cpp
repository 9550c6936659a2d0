#include "Core/BusyCount.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BusyCount, StaysBusyWhileMoreRunsHaveStartedThanEnded) {
    const struct {
        const char* name;
        std::vector<bool> reports;
        std::vector<bool> shown; // what busyChanged told
        bool busyAtTheEnd;
    } cases[] = {
        {"one run", {true, false}, {true, false}, false},
        {"a cancelled run ends while the newer one works", {true, true, false}, {true}, true},
        {"two overlapping runs", {true, true, false, false}, {true, false}, false},
        {"an end without a start hides no later run", {false, true}, {true}, true},
    };
    for (const auto& c : cases) {
        BusyCount count;
        std::vector<bool> shown;
        QObject::connect(&count, &BusyCount::busyChanged,
                         [&](bool busy) { shown.push_back(busy); });
        for (bool report : c.reports)
            count.report(report);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(count.isBusy(), c.busyAtTheEnd) << c.name;
    }
}

} // namespace
