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

// Opens the tray menu with a right click on the icon, as the user does.
bool openTrayMenu(const QuilletProcess& quillet) {
    const std::optional<QRect> icon = DesktopWindows::trayIconOf(quillet.processId());
    return icon && clickAt(icon->center(), 3) && RealDesktop::waitFor([&] {
               return DesktopWindows::popupOf(quillet.processId()).has_value();
           });
}

TEST_F(EndToEnd, TheTrayMenusFirstItemPolishesTheClipboardInThePreview) {
    ASSERT_TRUE(openTrayMenu(quillet));
    ASSERT_TRUE(pressKeys(QStringLiteral("Down Return")));

    ASSERT_TRUE(waitForPanel(quillet));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(),
                                                  QStringLiteral("the user's own words")));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
}

TEST_F(EndToEnd, AnEngineChosenInTheTrayMenuIsStored) {
    ASSERT_EQ(quillet.storedSetting(QStringLiteral("engineChoice")), QStringLiteral("ollama"));
    ASSERT_TRUE(openTrayMenu(quillet));
    // Engine is the fourth item; its submenu opens on its first choice, Automatic.
    ASSERT_TRUE(pressKeys(QStringLiteral("Down Down Down Down Right Return")));

    EXPECT_TRUE(RealDesktop::waitFor([&] {
        return quillet.storedSetting(QStringLiteral("engineChoice")) == QStringLiteral("auto");
    }));
}

TEST_F(EndToEnd, TheServicesEntryOnTheSessionBusOpensThePreview) {
    ASSERT_TRUE(callPolishText(QStringLiteral("a text from another program")));

    ASSERT_TRUE(waitForPanel(quillet));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(),
                                                  QStringLiteral("a text from another program")));
    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply));
}

TEST_F(EndToEnd, QuitInTheTrayMenuEndsTheApplication) {
    ASSERT_TRUE(openTrayMenu(quillet));
    // From no item, Up goes round to the last one, Quit Quillet.
    ASSERT_TRUE(pressKeys(QStringLiteral("Up Return")));

    ASSERT_TRUE(quillet.waitUntilEnded());
    EXPECT_EQ(quillet.exitStatus(), 0);
}

} // namespace
