#include "RealDesktop.h"

#include "CommandKeystroke.h"
#include "Platform/Pasteboard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// xterm running a shell that writes down every line it reads and every interrupt it gets.
class TrappingTerminal {
public:
    TrappingTerminal() {
        const QString script =
            QStringLiteral("trap 'echo interrupted >> %1' INT; "
                           "while :; do read line && echo \"read:$line\" >> %1; done")
                .arg(logPath());
        process.start(QStringLiteral("xterm"),
                      {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    }
    ~TrappingTerminal() {
        process.kill();
        process.waitForFinished();
    }

    bool waitUntilFrontmost() {
        return RealDesktop::waitForFrontmost(process.processId()) != nullptr;
    }
    QString log() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString logPath() const { return folder.filePath(QStringLiteral("shell.log")); }

    QTemporaryDir folder;
    QProcess process;
};

TEST(Terminal, IsNeverInterruptedByACopyOrAPaste) {
    RealDesktop desktop;
    TrappingTerminal terminal;
    ASSERT_TRUE(terminal.waitUntilFrontmost());
    Pasteboard& pasteboard = Platform::pasteboard();

    // What the user selected in the terminal is in PRIMARY.
    ClipboardPeer selection({{QStringLiteral("text/plain"), "selected words"}},
                            QClipboard::Selection);
    ASSERT_TRUE(selection.waitUntilOwning());
    pasteboard.clearContents();
    CommandKeystroke::post(CommandKeystroke::cKey);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("selected words"));

    pasteboard.clearContents();
    // The line break ends the shell's line once the terminal has fetched the text.
    pasteboard.setString(QStringLiteral("polished words\n"));
    CommandKeystroke::post(CommandKeystroke::vKey);

    EXPECT_TRUE(RealDesktop::waitFor([&] { return !terminal.log().isEmpty(); }));
    EXPECT_EQ(terminal.log(), QStringLiteral("read:polished words\n"));
}

} // namespace
