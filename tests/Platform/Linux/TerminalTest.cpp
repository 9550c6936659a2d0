#include "RealDesktop.h"

#include "Core/KeyCodes.h"
#include "Platform/Pasteboard.h"
#include "Platform/SyntheticInput.h"
#include "Platform/Workspace.h"
#include "Text/CommandKeystroke.h"
#include "support/TrappingTerminal.h"

#include <gtest/gtest.h>

namespace {

// xterm as itself, and under a class that no list of terminal names holds.
class Terminal : public testing::TestWithParam<QString> {};

TEST_P(Terminal, IsKnownAndNeitherInterruptedByACopyNorTypedIntoByAPaste) {
    RealDesktop desktop;
    TrappingTerminal terminal({}, GetParam());
    ASSERT_TRUE(terminal.waitUntilReading());
    const ApplicationHandle frontmost = RealDesktop::waitForFrontmost(terminal.processId());
    ASSERT_TRUE(frontmost);
    EXPECT_TRUE(Platform::workspace().isTerminal(*frontmost));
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
    // A plain key after it: had the paste been typed, it would come first.
    SyntheticInput& input = Platform::input();
    for (const bool down : {true, false})
        input.post(KeyEvent{input.createEventSource(), VirtualKey::x, down, 0});

    EXPECT_TRUE(terminal.waitForTyped(QStringLiteral("x"))) << terminal.typed().toStdString();
    EXPECT_EQ(terminal.interrupts(), 0);
}

INSTANTIATE_TEST_SUITE_P(, Terminal, testing::Values(QString(), QStringLiteral("Ghostty")),
                         [](const testing::TestParamInfo<QString>& info) {
                             return info.param.isEmpty() ? std::string("Xterm")
                                                         : info.param.toStdString();
                         });

} // namespace
