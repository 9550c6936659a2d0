/*
 * Exercises the simulated hot keys through the platform interface, with the desktop playing the
 * keyboard and a rival application. Registrations and handlers are separate: a key event needs a
 * live registration for its exact key and modifiers, and then reaches the newest handler of its
 * kind. Virtual time stamps the record that is checked at the end.
 */
#include "Platform/Simulated/SimulatedHotKeys.h"

#include "Platform/Platform.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"

#include <gtest/gtest.h>

#include <vector>

// The hot-key tests lean on this: only a live registration fires, only for handlers of its kind,
// and what was held elsewhere is refused and still on the record.
TEST(SimulatedHotKeys, FiresLiveRegistrationsForHandlersOfTheEventsKind) {
    SimulatedDesktop desktop;
    HotKeys& hotKeys = Platform::hotKeys();
    std::vector<quint32> pressed, released;
    auto onPress = hotKeys.installHandler(HotKeyEventKind::pressed,
                                          [&](HotKeyID id) { pressed.push_back(id.id); });
    // The returned handle is dropped, so this handler is never removed; it is the one still
    // counted at the end.
    hotKeys.installHandler(HotKeyEventKind::released,
                           [&](HotKeyID id) { released.push_back(id.id); });
    desktop.hotKeys().holdByAnotherApplication(35, 0x0B00);

    // Moves the clock to 1 so that the registration time differs from the start. The later advance
    // by 2 puts the unregistration at 3.
    desktop.mainQueue().advance(1);
    auto first = hotKeys.registerHotKey(35, 0x0900, {quilletHotKeySignature, 1});
    EXPECT_FALSE(hotKeys.registerHotKey(35, 0x0900, {quilletHotKeySignature, 2}))
        << "a combination already registered";
    EXPECT_FALSE(hotKeys.registerHotKey(35, 0x0B00, {quilletHotKeySignature, 3}));
    ASSERT_TRUE(first);

    // Of these four events only the first two arrive: 0x0B00 was refused to this application, and
    // 0x0100 was never registered.
    desktop.hotKeys().press(35, 0x0900);
    desktop.hotKeys().release(35, 0x0900);
    desktop.hotKeys().press(35, 0x0B00);
    desktop.hotKeys().press(35, 0x0100);
    EXPECT_EQ(pressed, std::vector<quint32>{1});
    EXPECT_EQ(released, std::vector<quint32>{1});

    std::vector<quint32> pressedLater;
    auto laterOnPress = hotKeys.installHandler(HotKeyEventKind::pressed,
                                               [&](HotKeyID id) { pressedLater.push_back(id.id); });
    desktop.hotKeys().press(35, 0x0900);
    EXPECT_EQ(pressed, std::vector<quint32>{1}) << "only the newest handler is called";
    EXPECT_EQ(pressedLater, std::vector<quint32>{1});
    // Removing the newer handler leaves `onPress` installed until it is removed in its turn below.
    hotKeys.removeHandler(laterOnPress);

    desktop.mainQueue().advance(2);
    hotKeys.unregisterHotKey(first);
    hotKeys.removeHandler(onPress);
    desktop.hotKeys().press(35, 0x0900);
    EXPECT_EQ(pressed, std::vector<quint32>{1});
    EXPECT_EQ(desktop.hotKeys().handlerCount(), 1u);
    EXPECT_TRUE(desktop.hotKeys().liveIdentifiers().empty());

    const auto& record = desktop.hotKeys().registrations();
    // Three attempts make three entries, since refused ones are recorded too, in the order they
    // were made.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_TRUE(record[0].granted);
    EXPECT_EQ(record[0].registeredAt, 1);
    EXPECT_EQ(record[0].unregisteredAt, 3);
    EXPECT_EQ(record[0].id, (HotKeyID{quilletHotKeySignature, 1}));
    EXPECT_FALSE(record[1].granted);
    EXPECT_FALSE(record[2].granted);
    EXPECT_EQ(record[2].modifiers, 0x0B00u);
}
