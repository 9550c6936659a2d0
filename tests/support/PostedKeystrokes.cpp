/*
 * Compares the recorded key events with one Command keystroke, and labels each failure with the
 * event it concerns.
 */
#include "support/PostedKeystrokes.h"

#include <gtest/gtest.h>

void expectCommandKeystroke(const std::vector<SimulatedSyntheticInput::PostedKey>& posted,
                            quint16 keyCode, double at) {
    // Returns from this function on a mismatch, though the calling test goes on.
    ASSERT_EQ(posted.size(), 2u);
    for (std::size_t i = 0; i < posted.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "key-down" : "key-up");
        EXPECT_EQ(posted[i].keyCode, keyCode);
        EXPECT_EQ(posted[i].keyDown, i == 0);
        EXPECT_EQ(posted[i].flags, 0x100000u);
        EXPECT_NEAR(posted[i].time, at, 1e-9);
    }
}
