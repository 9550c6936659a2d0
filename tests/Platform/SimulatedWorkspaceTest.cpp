/*
 * Checks how many activation requests a simulated application takes before it comes to the front,
 * including applications that never do. Each case launches its target on a fresh desktop, so no
 * request count carries over.
 */
#include "Platform/Simulated/SimulatedWorkspace.h"

#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <gtest/gtest.h>

// Tests of returning to an application lean on this: activation is refused, delayed or never
// happens exactly as scripted.
TEST(SimulatedWorkspace, ActivationComesAfterTheScriptedNumberOfRequests) {
    const struct {
        const char* name;
        std::optional<int> requestsNeeded;
        bool terminated;
        int frontAfter; // requests until frontmost; 0 for never
    } cases[] = {
        {"at once", 1, false, 1},
        {"on the third request", 3, false, 3},
        {"never", std::nullopt, false, 0},
        {"terminated", 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedDesktop desktop;
        auto target = desktop.workspace().launch(QStringLiteral("com.example.Target"), "Target");
        target->setActivationRequestsNeeded(c.requestsNeeded);
        if (c.terminated)
            target->terminate();

        int frontAfter = 0;
        // Stops at the first request that brings the target to the front. The cap of 40 ends the
        // cases where that never happens, leaving `frontAfter` at 0.
        for (int request = 1; request <= 40 && !frontAfter; ++request) {
            // Success means only that the request was accepted: it is true even while the target
            // stays behind, and false just for a terminated one.
            EXPECT_EQ(Platform::workspace().activate(*target), !c.terminated);
            if (Platform::workspace().frontmostApplication() == target)
                frontAfter = request;
        }
        EXPECT_EQ(frontAfter, c.frontAfter);
    }
}
