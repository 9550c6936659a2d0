// Under KWin, which ignores a Wayland client's stay-on-top hint, the preview stays above a window
// raised over it, and the flow goes on as before. What KWin stacks where is read through a script
// of KWin's own, whose output goes to the compositor's log.

#include "e2e/DesktopWindows.h"
#include "e2e/QuilletProcess.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <map>

namespace {

constexpr int patienceMilliseconds = 20000;
const QString reply = QStringLiteral("The polished text.");

// Blocks until the call is answered; a failed one comes back as an error message, not an
// exception, so the type of the reply tells.
QDBusMessage callScripting(const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// Runs `source` in KWin and returns what it printed, line by line, once it has run.
QStringList runInKWin(const QString& source) {
    static int runs = 0;
    // The log is read from its start on each run and may hold what earlier scripts printed, so a
    // number of its own tells this run's lines apart. The marker is also the name the script is
    // loaded and unloaded by.
    const QString marker = QStringLiteral("kwin-panel-test-%1").arg(++runs);
    QTemporaryFile script;
    if (!script.open())
        return {};
    // Both placeholders are filled in one pass, so a percent sign and digit in the source stay as
    // they are. The closing end line shows that the source ran through.
    script.write(
        QStringLiteral("function say(line) { print(\"%1 \" + line); }\n%2\nsay(\"end\");\n")
            .arg(marker, source)
            .toUtf8());
    // KWin gets the script by its path, so the text must have left this process's buffer. The file
    // is removed when the function returns, which is after the wait.
    script.flush();
    EXPECT_EQ(callScripting(QStringLiteral("loadScript"), {script.fileName(), marker}).type(),
              QDBusMessage::ReplyMessage);
    callScripting(QStringLiteral("start"), {});
    QFile log(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/compositor.log"));
    QStringList said;
    const bool ran = QTest::qWaitFor(
        [&] {
            // Each try reads the whole log again, so lines gathered by the try before would
            // otherwise be doubled.
            said.clear();
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const QString text = QString::fromUtf8(log.readAll());
            log.close();
            // A log line with js: kwin-panel-test-1 4242 3 true false yields 4242 3 true false;
            // the space after the marker keeps run 1 from matching run 10.
            const QRegularExpression line(QStringLiteral("js: ") + marker +
                                          QStringLiteral(" (.*)"));
            for (auto match = line.globalMatch(text); match.hasNext();)
                said.push_back(match.next().captured(1));
            return said.contains(QStringLiteral("end"));
        },
        patienceMilliseconds);
    EXPECT_TRUE(ran) << "KWin did not run the script";
    callScripting(QStringLiteral("unloadScript"), {marker});
    said.removeAll(QStringLiteral("end"));
    return said;
}

// How KWin stacks the windows of a process: its topmost window's place, kept above or not.
struct Stacked {
    // Starts below zero, so a window at place 0 still replaces it.
    int place = -1;
    bool keptAbove = false;
    bool active = false;
};

std::map<qint64, Stacked> stacking() {
    std::map<qint64, Stacked> windows;
    for (const QString& line :
         runInKWin(QStringLiteral("workspace.clientList().forEach(function (w) { say(w.pid + \" \" "
                                  "+ w.stackingOrder + \" \" + w.keepAbove + \" \" + w.active); "
                                  "});"))) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() != 4)
            continue;
        // Windows of one process share an entry, created with the defaults on first use. With
        // windows at places 2 and 5 it ends at 5, and a flag is true once one of them has it.
        Stacked& window = windows[fields[0].toLongLong()];
        window.place = std::max(window.place, fields[1].toInt());
        window.keptAbove = window.keptAbove || fields[2] == QLatin1String("true");
        window.active = window.active || fields[3] == QLatin1String("true");
    }
    return windows;
}

TEST(KWinPanel, StaysAboveAWindowRaisedOverItAndStillReplaces) {
    TestEditor editor{TestEditor::Kind::qtLineEdit};
    ASSERT_TRUE(editor.waitUntilReady()) << "no keyboard focus for the editor";
    ASSERT_TRUE(editor.hold(QStringLiteral("Hello "), QStringLiteral("i has a apple"),
                            QStringLiteral("!")));
    QuilletProcess quillet{QuilletProcess::Reply{reply}};
    ASSERT_TRUE(quillet.waitUntilOnTheBus());
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("KWin keeps the preview above other windows")))
        << qPrintable(quillet.log());
    ASSERT_EQ(quillet.runCommand({QStringLiteral("--polish")}).status, 0);
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply))
        << qPrintable(quillet.log());

    // Making the editor active raises it after the preview is on screen, the order that puts the
    // preview to the test.
    runInKWin(QStringLiteral("workspace.clientList().forEach(function (w) { if (w.pid === %1) "
                             "workspace.activeClient = w; });")
                  .arg(editor.processId()));
    const std::map<qint64, Stacked> windows = stacking();
    // at() throws for a missing key, so both processes must be known to have a window first.
    ASSERT_TRUE(windows.contains(editor.processId()) && windows.contains(quillet.processId()));
    const Stacked& raised = windows.at(editor.processId());
    const Stacked& panel = windows.at(quillet.processId());
    EXPECT_TRUE(raised.active);
    EXPECT_TRUE(panel.keptAbove);
    EXPECT_GT(panel.place, raised.place);

    QProcess press;
    press.start(qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/accessible-texts"),
                {QStringLiteral("--press"), QStringLiteral("Replace"),
                 QString::number(quillet.processId())});
    ASSERT_TRUE(press.waitForFinished(patienceMilliseconds) && press.exitCode() == 0);
    // The reply takes the place of the selection alone, so the editor ends up with Hello The
    // polished text.! as its text.
    EXPECT_TRUE(editor.waitForText(QStringLiteral("Hello ") + reply + QStringLiteral("!")))
        << qPrintable(quillet.log());
}

} // namespace
