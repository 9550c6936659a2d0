/*
 * Checks which application AppFocusTracker remembers as the user switches between programs. Each
 * test activates applications on a simulated workspace, and where the tracker lives on, lastApp()
 * is compared with the one expected. The tracker is given no desktop, so the fixture's
 * SimulatedDesktop has to exist before start() is called.
 */
#include "Text/AppFocusTracker.h"

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>

namespace {

class AppFocusTrackerTest : public ::testing::Test {
protected:
    std::shared_ptr<SimulatedApplication> launch(std::optional<QString> bundleIdentifier) {
        return desktop.workspace().launch(std::move(bundleIdentifier), std::nullopt);
    }

    // Has to stay above editor, whose initializer launches through it.
    SimulatedDesktop desktop;
    std::shared_ptr<SimulatedApplication> editor = launch(QStringLiteral("com.example.Editor"));
};

TEST_F(AppFocusTrackerTest, RemembersOnlyOtherApplications) {
    desktop.workspace().bringToFront(desktop.workspace().ownApplication());
    AppFocusTracker tracker;
    tracker.start();
    EXPECT_EQ(tracker.lastApp(), nullptr);

    // Launched under this application's bundle identifier without being ownApplication(), and
    // still not to be remembered.
    const auto anotherCopy = launch(QStringLiteral("app.quillet.Quillet"));
    const auto nameless = launch(std::nullopt);
    const struct {
        const char* step;
        std::shared_ptr<SimulatedApplication> activated; // null: a notification naming no one
        std::shared_ptr<SimulatedApplication> remembered;
    } steps[] = {
        {"another copy of this application", anotherCopy, nullptr},
        {"another application", editor, editor},
        {"this application again", desktop.workspace().ownApplication(), editor},
        {"an activation naming no application", nullptr, editor},
        {"an application without a bundle identifier", nameless, nameless},
    };
    // One tracker goes through all steps, so the order counts: editor, remembered in the second,
    // must survive the third and fourth.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.activated)
            desktop.workspace().bringToFront(step.activated);
        else
            desktop.workspace().announceUnnamedActivation();
        EXPECT_EQ(tracker.lastApp(), step.remembered);
    }
}

TEST_F(AppFocusTrackerTest, StartsWithTheFrontmostOtherApplication) {
    // In front before the tracker exists, so start() has to look for itself and not just wait for
    // the next activation.
    desktop.workspace().bringToFront(editor);
    AppFocusTracker tracker;
    tracker.start();
    EXPECT_EQ(tracker.lastApp(), editor);
}

TEST_F(AppFocusTrackerTest, ActivationsAfterTheTrackerIsGoneAreIgnored) {
    // The tracker lives in storage of the test's own, wiped once the tracker is gone: an
    // activation that still reached it would write there.
    alignas(AppFocusTracker) std::array<std::byte, sizeof(AppFocusTracker)> storage;
    auto* tracker = new (storage.data()) AppFocusTracker;
    tracker->start();
    // Placement new needs an explicit destructor call, and the wipe has to follow it so that only
    // later writes show.
    tracker->~AppFocusTracker();
    storage.fill(std::byte{0});

    desktop.workspace().bringToFront(editor);
    EXPECT_TRUE(
        std::all_of(storage.begin(), storage.end(), [](std::byte b) { return b == std::byte{0}; }));
}

} // namespace
