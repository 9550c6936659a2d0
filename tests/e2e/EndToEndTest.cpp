// The whole product as a user meets it: the real `quillet` in the tray of a private desktop, a real
// editor, keys pressed and clicks made through XTest, and a loopback stand-in for Ollama. These
// cases start from the tray and the session bus; EndToEndFlowTest.cpp has those that start from a
// hot key.

#include "e2e/EndToEnd.h"

namespace {

using namespace EndToEndHelpers;

TEST_F(EndToEnd, ASecondCopyLeavesTheFirstRunning) {
    const QuilletProcess::Run second = quillet.runSecondCopy();

    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, QStringLiteral("Quillet is already running.\n"));
    EXPECT_TRUE(quillet.isRunning());
}

} // namespace
