// Quillet's own keys in a Wayland session, end to end: an editor outside accessibility (started
// with NO_AT_BRIDGE) is read with Ctrl+C and written with Ctrl+V, pressed through what the
// compositor offers for it (sway: a virtual keyboard of Quillet's; KWin: the remote desktop
// portal), and the user's clipboard comes back byte for byte.

#include "Platform/Platform.h"
#include "e2e/DesktopWindows.h"
#include "e2e/QuilletProcess.h"
#include "support/TestEditor.h"
#include "wayland/OtherClipboardClient.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <iostream>

namespace {

constexpr int patienceMilliseconds = 20000;

// What the user had copied: text, and an application's own bytes.
const PasteboardItem usersClipboard{{
    {QStringLiteral("text/plain;charset=utf-8"), QByteArray("the user's own words")},
    {QStringLiteral("application/x-quillet-test"), QByteArray("\x00\x01\xfe\xff raw", 8)},
}};

// Its time since `since`, for the record.
void report(const char* what, std::chrono::steady_clock::time_point since) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - since);
    std::cout << qPrintable(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) << ": " << what << " in "
              << elapsed.count() << " ms\n";
}

const QString explanation = QStringLiteral("Quillet needs permission to press Ctrl+C and Ctrl+V "
                                           "for you in applications that do not share their text.");

// Presses the button `name` of process `pid` as an assistive technology would.
bool pressButton(qint64 pid, const QString& name) {
    QProcess press;
    press.start(qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/accessible-texts"),
                {QStringLiteral("--press"), name, QString::number(pid)});
    return press.waitForFinished(patienceMilliseconds) && press.exitCode() == 0;
}

class SynthesizedKeysTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor->waitUntilReady()) << "no keyboard focus for the editor";
        ASSERT_TRUE(editor->hold(QStringLiteral("Dear team, "), QStringLiteral("i has a apple"),
                                 QStringLiteral(" - thanks")));
    }

    Platform::Scope desktop{mainQueueOnly()};
    std::unique_ptr<TestEditor> editor = TestEditor::copyingLate(0);
};

TEST_F(SynthesizedKeysTest, AnEditorOutsideAccessibilityIsReadAndWrittenThroughKeys) {
    const OtherClipboardClient owner(usersClipboard);
    QuilletProcess quillet;
    ASSERT_TRUE(quillet.waitUntilOnTheBus());
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Wayland session (")));

    const auto started = std::chrono::steady_clock::now();
    // The trigger's answer waits for the flow, which waits for the user where the desktop asks.
    const std::unique_ptr<QProcess> trigger =
        quillet.startCommand({QStringLiteral("--polish-now")});
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("KDE")) {
        // The explanation comes first; KDE then starts the session without a dialog.
        ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), explanation))
            << qPrintable(quillet.log());
        ASSERT_TRUE(pressButton(quillet.processId(), QStringLiteral("Continue")));
        const auto continued = std::chrono::steady_clock::now();
        ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Captured via synthesized Cmd+C")))
            << qPrintable(quillet.log());
        report("from Continue to the selection copied through the portal", continued);
    }
    EXPECT_TRUE(editor->waitForText(QStringLiteral("Dear team, The polished text. - thanks")))
        << qPrintable(quillet.log());
    const QuilletProcess::Run run = QuilletProcess::finish(*trigger);
    EXPECT_EQ(run.status, 0) << qPrintable(run.output);
    report("--polish-now replaced the text through keys", started);
    EXPECT_TRUE(quillet.log().contains(QStringLiteral("Captured via synthesized Cmd+C")));
    // Given back by Quillet, which holds it from then on.
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Clipboard restored")));
    for (const PasteboardRepresentation& representation : usersClipboard.representations)
        EXPECT_EQ(pastedElsewhere(representation.type), representation.data)
            << qPrintable(representation.type);
}

} // namespace
