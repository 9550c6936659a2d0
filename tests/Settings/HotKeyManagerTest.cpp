/*
 * Checks how global shortcuts are registered and how a press reaches its handler. A press queues a
 * job on the main queue, and the job looks up the handler by the registration's number when it
 * runs, so each test presses first and then runs the queue. Time moves only when the simulated
 * queue is advanced, which makes the window for dropping echoes exact. The newest manager is the
 * shared one that dispatches, and destroying it leaves queued presses without a receiver. The last
 * test holds shortcuts bound by the desktop to the same rules.
 */
#include "Settings/HotKeyManager.h"

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedHotKeys.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Text/CommandKeystroke.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr quint32 pKey = 35;
// Each modifier is one bit, so the masks combine with or: 0x0900 | 0x0300 = 0x0B00, with the
// shared bit 0x0100 kept once.
constexpr quint32 cmdOption = 0x0900, cmdShiftOption = 0x0B00, cmdShift = 0x0300;

// The two shortcuts of the application registered the way start-up does; `fired` lists which ran.
class HotKeyManagerTest : public testing::Test {
protected:
    SimulatedDesktop desktop;
    SimulatedHotKeys& hotKeys = desktop.hotKeys();
    // Held by pointer so that a test can destroy the manager while presses are still queued.
    std::unique_ptr<HotKeyManager> manager = std::make_unique<HotKeyManager>();
    std::vector<QString> fired;

    // The name is captured by value because the handler runs long after this call has returned.
    HotKeyManager::Handler record(const QString& name) {
        return [this, name] { fired.push_back(name); };
    }
    // The order matters: preview gets number 1 and instant number 2, which the tests on
    // identifiers rely on.
    void registerBoth() {
        manager->registerHotKey(pKey, cmdOption, record("preview"));
        manager->registerHotKey(pKey, cmdShiftOption, record("instant"));
    }
    // Lists registrations that have since been undone as well, in the order they were made.
    // Registering both, undoing them and registering again therefore gives 1, 2, 1, 2, while just
    // two identifiers are live.
    std::vector<quint32> registeredIDs() const {
        std::vector<quint32> ids;
        for (const auto& registration : hotKeys.registrations()) {
            EXPECT_EQ(registration.id.signature, quilletHotKeySignature);
            ids.push_back(registration.id.id);
        }
        return ids;
    }
};

TEST_F(HotKeyManagerTest, NumbersRegistrationsFromOneAgainAfterUnregisteringAll) {
    registerBoth();
    manager->unregisterAll();
    EXPECT_TRUE(hotKeys.liveIdentifiers().empty());
    registerBoth();

    EXPECT_EQ(registeredIDs(), (std::vector<quint32>{1, 2, 1, 2}));
    EXPECT_EQ(hotKeys.liveIdentifiers().size(), 2u);
    EXPECT_EQ(hotKeys.handlerCount(), 1u) << "the desktop handler stays installed";
    hotKeys.press(pKey, cmdShiftOption);
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(fired, std::vector<QString>{"instant"});
}

TEST_F(HotKeyManagerTest, APressRightAfterQuilletsOwnKeystrokesIsTheirEchoAndIsDropped) {
    constexpr quint32 cKey = 8, cmd = 0x0100;
    manager->registerHotKey(cKey, cmd, record("copy"));
    SimulatedMainQueue& queue = desktop.mainQueue();
    // Posting the keystroke starts the echo period. The first press follows at once and the second
    // 0.01 before the period ends, and both must be dropped.
    CommandKeystroke::post(cKey);
    hotKeys.press(cKey, cmd);
    queue.runUntilIdle();
    queue.advance(HotKeyManager::ownKeystrokeEcho - 0.01);
    hotKeys.press(cKey, cmd);
    queue.runUntilIdle();
    EXPECT_TRUE(fired.empty());

    // Now 0.01 past the period (−0.01 + 0.02), so the same combination counts as the user's again.
    queue.advance(0.02);
    hotKeys.press(cKey, cmd);
    queue.runUntilIdle();
    EXPECT_EQ(fired, std::vector<QString>{"copy"});
}

TEST_F(HotKeyManagerTest, APressIsLookedUpWhenItsJobRunsAndNeverInsideTheCallback) {
    manager->registerHotKey(pKey, cmdOption, [&] {
        EXPECT_FALSE(hotKeys.isInsideCallback());
        fired.push_back("old");
    });
    hotKeys.press(pKey, cmdOption);
    EXPECT_TRUE(fired.empty()) << "the callback only queues";

    // The queued press carries number 1 and not a handler. Numbering starts again after
    // unregisterAll, so number 1 belongs to "new" by the time the job runs, and "old" must not be
    // called.
    manager->unregisterAll();
    manager->registerHotKey(pKey, cmdShift, record("new"));
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(fired, std::vector<QString>{"new"}) << "identifier 1 now belongs to the new handler";
}

TEST_F(HotKeyManagerTest, ACombinationHeldElsewhereIsSilentAndTheOtherStillFires) {
    // The first registration fails silently but still uses up number 1, so instant keeps number 2
    // and is the only live identifier.
    hotKeys.holdByAnotherApplication(pKey, cmdOption);
    registerBoth();
    hotKeys.press(pKey, cmdOption);
    hotKeys.press(pKey, cmdShiftOption);
    hotKeys.release(pKey, cmdShiftOption);
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(fired, std::vector<QString>{"instant"}) << "and the release did nothing";
    EXPECT_EQ(registeredIDs(), (std::vector<quint32>{1, 2}));
    EXPECT_EQ(hotKeys.liveIdentifiers(), (std::vector<HotKeyID>{{quilletHotKeySignature, 2}}));
}

TEST_F(HotKeyManagerTest, TheNewestManagerDispatchesAndAManagerThatGoesTakesItsKeysAlong) {
    registerBoth();
    EXPECT_EQ(HotKeyManager::shared(), manager.get());
    hotKeys.press(pKey, cmdOption);
    // The job is already queued and outlives the manager, so it has to find no shared manager and
    // do nothing instead of calling a handler that is gone.
    manager.reset();
    desktop.mainQueue().runUntilIdle();

    EXPECT_EQ(HotKeyManager::shared(), nullptr);
    EXPECT_TRUE(fired.empty()) << "a press queued before the manager went";
    EXPECT_TRUE(hotKeys.liveIdentifiers().empty());
    EXPECT_EQ(hotKeys.handlerCount(), 0u);

    HotKeyManager replacement;
    replacement.registerHotKey(pKey, cmdOption, record("replacement"));
    {
        // Takes over as the shared manager while the older one still exists. The press must
        // produce one entry, even with two managers alive.
        HotKeyManager newer;
        newer.registerHotKey(pKey, cmdShift, record("newer"));
        hotKeys.press(pKey, cmdShift);
        desktop.mainQueue().runUntilIdle();
        EXPECT_EQ(fired, std::vector<QString>{"newer"}) << "one job for one press";
    }
    fired.clear();
    // The older manager still has this key registered, but the shared role does not fall back to
    // it, so the press goes to nobody.
    hotKeys.press(pKey, cmdOption);
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(fired, std::vector<QString>{}) << "the shared manager went with the newer one";
    EXPECT_EQ(HotKeyManager::shared(), nullptr);
}

// Where the desktop binds the shortcuts itself, its presses obey the same rules as a hot key's:
// later on the main queue, not right after Quillet's own keystrokes, and to nobody once the
// manager is gone.
TEST(DesktopBoundHotKeyManagerTest, APressRunsLaterButNotAsTheEchoOfQuilletsOwnKeystrokes) {
    constexpr quint32 cKey = 8, cmd = 0x0100;
    SimulatedDesktop desktop;
    SimulatedDesktopShortcuts& onTheDesktop = desktop.hotKeys().bindShortcutsOnTheDesktop();
    SimulatedMainQueue& queue = desktop.mainQueue();
    std::vector<QString> fired;
    auto manager = std::make_unique<HotKeyManager>();
    EXPECT_TRUE(HotKeyManager::desktopBindsShortcuts());
    EXPECT_FALSE(manager->desktopOffersHotKeys());
    // The entry holds an identifier, a description, the proposed combination and the handler. The
    // desktop reports a press by the identifier, not by key codes.
    manager->bindThroughDesktop({{"copy", "Copy", {cKey, cmd}, [&] { fired.push_back("copy"); }}});

    onTheDesktop.press("copy");
    EXPECT_TRUE(fired.empty()) << "the desktop's call only queues";
    queue.runUntilIdle();
    EXPECT_EQ(fired, std::vector<QString>{"copy"});

    fired.clear();
    // The echo rule is the same as for a hot key: a press straight after the posted keystroke is
    // dropped, and one 0.01 past the period runs.
    CommandKeystroke::post(cKey);
    onTheDesktop.press("copy");
    queue.runUntilIdle();
    EXPECT_TRUE(fired.empty());
    queue.advance(HotKeyManager::ownKeystrokeEcho + 0.01);
    onTheDesktop.press("copy");
    queue.runUntilIdle();
    EXPECT_EQ(fired, std::vector<QString>{"copy"});

    // A desktop handler left behind would call into a destroyed manager, so none may remain.
    manager.reset();
    EXPECT_FALSE(onTheDesktop.hasHandlers());
}

} // namespace
