#include "RealDesktop.h"

#include "Core/KeyCodes.h"
#include "Platform/Pasteboard.h"
#include "Text/CommandKeystroke.h"
#include "support/TrappingTerminal.h"

#include <gtest/gtest.h>

namespace {

TEST(Terminal, IsNeverInterruptedByACopyOrAPaste) {
    RealDesktop desktop;
    TrappingTerminal terminal;
    ASSERT_TRUE(terminal.waitUntilReading());
    ASSERT_TRUE(RealDesktop::waitForFrontmost(terminal.processId()));
    Pasteboard& pasteboard = Platform::pasteboard();

    // What the user selected in the terminal is in PRIMARY.
    ClipboardPeer selection({{QStringLiteral("text/plain"), "selected words"}},
                            QClipboard::Selection);
    ASSERT_TRUE(selection.waitUntilOwning());
    pasteboard.clearContents();
    CommandKeystroke::post(VirtualKey::c);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("selected words"));

    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("polished words"));
    CommandKeystroke::post(VirtualKey::v);

    EXPECT_TRUE(terminal.waitForTyped(QStringLiteral("polished words")));
    EXPECT_EQ(terminal.interrupts(), 0);
}

} // namespace
