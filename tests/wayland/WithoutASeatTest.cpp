// A compositor without a seat (weston's headless backend): no keyboard, no pointer, no text input.
// The preview still shows its rewrite, and the application lives on: Qt's Wayland text input
// dereferences the missing seat as soon as a text field of the card takes focus, unless the
// application turns it off.

#include "e2e/DesktopWindows.h"
#include "e2e/QuilletProcess.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

const QString reply = QStringLiteral("The polished text.");

TEST(WithoutASeat, ThePreviewShowsItsRewriteAndTheApplicationLivesOn) {
    QuilletProcess quillet{QuilletProcess::Reply{reply}};
    ASSERT_TRUE(quillet.waitUntilOnTheBus());
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Wayland session (seat no,")));

    QProcess call;
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QStringLiteral("app.quillet.Quillet"), QStringLiteral("--object-path"),
                QStringLiteral("/app/quillet/Quillet"), QStringLiteral("--method"),
                QStringLiteral("app.quillet.Quillet.polishText"), QStringLiteral("i has a apple")});
    ASSERT_TRUE(call.waitForFinished());
    ASSERT_EQ(call.exitCode(), 0);

    EXPECT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply))
        << qPrintable(quillet.log());
    EXPECT_TRUE(quillet.isRunning()) << qPrintable(quillet.log());
}

} // namespace
