#include "Platform/KeyPositions.h"

#include <gtest/gtest.h>

#include <set>

// Anchored on keycodes as X11 reports them for a US keyboard (xev), then every key both ways: two
// keys sharing a place would not come back to themselves.
TEST(KeyPositions, PairsEachKeyWithItsPlaceBothWays) {
    EXPECT_EQ(KeyPositions::xkbKeycodeOf(35), 33u) << "P";
    EXPECT_EQ(KeyPositions::xkbKeycodeOf(53), 9u) << "Escape";
    EXPECT_EQ(KeyPositions::xkbKeycodeOf(49), 65u) << "Space";
    EXPECT_EQ(KeyPositions::xkbKeycodeOf(123), 113u) << "left arrow";
    EXPECT_EQ(KeyPositions::xkbKeycodeOf(111), 96u) << "F12";
    EXPECT_EQ(KeyPositions::xkbKeycodeOf(83), 87u) << "numeric pad 1";
    EXPECT_EQ(KeyPositions::virtualKeyCodeAt(37), std::nullopt) << "left Ctrl";
    EXPECT_EQ(KeyPositions::virtualKeyCodeAt(0), std::nullopt);

    std::set<quint32> places;
    for (quint16 code = 0; code < 128; ++code)
        if (auto place = KeyPositions::xkbKeycodeOf(code)) {
            EXPECT_EQ(KeyPositions::virtualKeyCodeAt(*place), code) << "key code " << code;
            places.insert(*place);
        }
    EXPECT_EQ(places.size(), 99u);
}
