// Quillet in a Wayland session, end to end: each case runs on a private headless compositor of its
// own (tests/desktop/private-wayland; CTest runs every case under sway and under KWin) with a
// Wayland-native editor in front. The command-line triggers run the flows on its selection, the
// rewrite is written back through accessibility while the user's clipboard stays as it was, and the
// preview floats fully on screen.

#include "e2e/DesktopWindows.h"
#include "e2e/QuilletProcess.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <chrono>
#include <iostream>
#include <optional>
#include <utility>

namespace {

constexpr int patienceMilliseconds = 20000;
const QString reply = QStringLiteral("The polished text.");
const QRect screen(0, 0, 1280, 800);

bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, patienceMilliseconds);
}

QString compositor() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP");
}

// Presses `keys` ("ctrl+a Return") on the desktop's one virtual keyboard; false where the
// compositor takes none.
bool pressKeys(const QString& keys) {
    QFile keyboard(qEnvironmentVariable("QUILLET_KEYBOARD"));
    return !keyboard.fileName().isEmpty() && keyboard.open(QIODevice::WriteOnly) &&
           keyboard.write((keys + QLatin1Char('\n')).toUtf8()) > 0;
}

// True once a window of process `pid` is active: it has the keyboard.
bool waitUntilActive(qint64 pid) {
    return waitFor([pid] {
        for (const DesktopWindows::Accessible& accessible : DesktopWindows::accessiblesOf(pid))
            if (accessible.role == QLatin1String("frame") &&
                accessible.states.contains(QStringLiteral("active")))
                return true;
        return false;
    });
}

// Presses the button `name` of process `pid` as an assistive technology would.
bool pressButton(qint64 pid, const QString& name) {
    QProcess press;
    press.start(qEnvironmentVariable("QUILLET_E2E") + QStringLiteral("/accessible-texts"),
                {QStringLiteral("--press"), name, QString::number(pid)});
    return press.waitForFinished(patienceMilliseconds) && press.exitCode() == 0;
}

// What sway shows of process `pid`'s window: whether it floats, and where.
struct SwayWindow {
    bool floating;
    QRect frame;
};

std::optional<SwayWindow> findIn(const QJsonObject& node, qint64 pid, bool floating) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        return SwayWindow{floating, QRect(rect.value(QStringLiteral("x")).toInt(),
                                          rect.value(QStringLiteral("y")).toInt(),
                                          rect.value(QStringLiteral("width")).toInt(),
                                          rect.value(QStringLiteral("height")).toInt())};
    }
    for (const auto& [key, isFloating] :
         {std::pair{QStringLiteral("nodes"), floating}, {QStringLiteral("floating_nodes"), true}})
        for (const QJsonValue child : node.value(key).toArray())
            if (auto found = findIn(child.toObject(), pid, isFloating))
                return found;
    return std::nullopt;
}

std::optional<SwayWindow> swayWindowOf(qint64 pid) {
    QProcess tree;
    tree.start(QStringLiteral("swaymsg"),
               {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree.waitForFinished(patienceMilliseconds))
        return std::nullopt;
    return findIn(QJsonDocument::fromJson(tree.readAllStandardOutput()).object(), pid, false);
}

// Its time from the trigger to the replaced text, for the record.
void report(const char* what, std::chrono::steady_clock::time_point since) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - since);
    std::cout << compositor().toStdString() << ": " << what << " in " << elapsed.count() << " ms\n";
}

// A Wayland-native editor holding a selection, in front.
class WaylandSessionTest : public testing::TestWithParam<TestEditor::Kind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.waitUntilReady()) << "no keyboard focus for the editor";
        ASSERT_TRUE(editor.hold(QStringLiteral("Hello "), QStringLiteral("i has a apple"),
                                QStringLiteral("!")));
    }

    static bool launch(QuilletProcess& quillet) {
        return quillet.waitUntilOnTheBus() &&
               quillet.waitForLog(QStringLiteral("Wayland session ("));
    }

    static bool trigger(const QuilletProcess& quillet, const char* argument) {
        const QuilletProcess::Run run = quillet.runCommand({QString::fromLatin1(argument)});
        EXPECT_EQ(run.status, 0) << qPrintable(run.output);
        return run.status == 0;
    }

    const QString replaced = QStringLiteral("Hello ") + reply + QStringLiteral("!");
    TestEditor editor{GetParam()};
};

TEST_P(WaylandSessionTest, PolishNowReplacesTheSelectionThroughAccessibility) {
    QuilletProcess quillet{QuilletProcess::Reply{reply}};
    ASSERT_TRUE(launch(quillet));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(trigger(quillet, "--polish-now"));
    EXPECT_TRUE(editor.waitForText(replaced)) << qPrintable(quillet.log());
    report("--polish-now replaced the text", started);
    EXPECT_TRUE(quillet.waitForLog(QStringLiteral("Replaced via Accessibility set-value")));
    // Nothing misleading about keys another application would hold.
    EXPECT_FALSE(quillet.log().contains(QStringLiteral("taken by another application")));
    // KWin's portal binds the shortcuts; elsewhere the desktop's own bindings of the commands do,
    // though the portal there would hand them to KDE's backend, which no key reaches.
    EXPECT_TRUE(quillet.waitForLog(compositor() == QLatin1String("KDE")
                                       ? QStringLiteral("global shortcuts portal binds")
                                       : QStringLiteral("applications cannot grab hot keys")))
        << qPrintable(quillet.log());
}

TEST_P(WaylandSessionTest, PolishShowsAFloatingPreviewWhoseReplaceWritesBack) {
    QuilletProcess quillet{QuilletProcess::Reply{reply}};
    ASSERT_TRUE(launch(quillet));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(trigger(quillet, "--polish"));
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply))
        << qPrintable(quillet.log());
    if (compositor() == QLatin1String("sway")) {
        std::optional<SwayWindow> panel;
        ASSERT_TRUE(
            waitFor([&] { return (panel = swayWindowOf(quillet.processId())).has_value(); }));
        EXPECT_TRUE(panel->floating) << "the preview is tiled";
        EXPECT_TRUE(screen.contains(panel->frame))
            << panel->frame.x() << "," << panel->frame.y() << " " << panel->frame.width() << "x"
            << panel->frame.height();
    }
    // Return where the compositor takes a keyboard, once the preview has it; else the button as an
    // assistive technology presses it.
    if (!qEnvironmentVariableIsEmpty("QUILLET_KEYBOARD")) {
        ASSERT_TRUE(waitUntilActive(quillet.processId()));
        ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    } else {
        ASSERT_TRUE(pressButton(quillet.processId(), QStringLiteral("Replace")));
    }
    EXPECT_TRUE(editor.waitForText(replaced)) << qPrintable(quillet.log());
    report("--polish and Replace replaced the text", started);
}

TEST_P(WaylandSessionTest, ATriggerWithoutARunningCopyStartsOneFirst) {
    QuilletProcess notYetRunning{QuilletProcess::Reply{reply}, QuilletProcess::Launch::later};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(trigger(notYetRunning, "--polish-now"));
    EXPECT_TRUE(editor.waitForText(replaced));
    report("--polish-now with nothing running replaced the text", started);
}

INSTANTIATE_TEST_SUITE_P(Editors, WaylandSessionTest,
                         testing::Values(TestEditor::Kind::gtk3Entry, TestEditor::Kind::qtLineEdit),
                         TestEditor::caseName);

// Puts `bytes` of the one type `type` on the clipboard through data control, as an application
// would; wl-copy goes on serving it in the background until the clipboard changes.
bool copy(const QString& type, const QByteArray& bytes) {
    QProcess copying;
    copying.start(QStringLiteral("wl-copy"), {QStringLiteral("--type"), type});
    copying.write(bytes);
    copying.closeWriteChannel();
    return copying.waitForFinished(patienceMilliseconds) && copying.exitCode() == 0;
}

// What the clipboard holds, as `wl-paste` reads it: its types, and the bytes of `type`.
std::pair<QString, QByteArray> pasted(const QString& type) {
    QProcess types;
    types.start(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"),
                {QStringLiteral("--no-newline"), QStringLiteral("--type"), type});
    if (!types.waitForFinished(patienceMilliseconds) ||
        !paste.waitForFinished(patienceMilliseconds))
        return {};
    return {QString::fromUtf8(types.readAllStandardOutput()).trimmed(),
            paste.readAllStandardOutput()};
}

// Under KWin, whose desktop portal (KDE's backend) binds global shortcuts: Quillet binds its two
// there, and a press on the desktop's keyboard (KWin's fake input, as the user's own keys) with a
// Wayland-native GTK 3 editor in front runs the preview, whose Return writes back.
TEST(PortalShortcutsTest, ThePreviewShortcutBoundOnTheDesktopRunsThePreviewAndReturnReplaces) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUILLET_KEYBOARD")) << "no keyboard on the desktop";
    TestEditor editor{TestEditor::Kind::gtk3Entry};
    ASSERT_TRUE(editor.waitUntilReady()) << "no keyboard focus for the editor";
    ASSERT_TRUE(editor.hold(QStringLiteral("Hello "), QStringLiteral("i has a apple"),
                            QStringLiteral("!")));
    const QString type = QStringLiteral("application/x-quillet-test");
    const QByteArray usersBytes("\x00\x01\xfe\xff raw", 8);
    ASSERT_TRUE(copy(type, usersBytes));

    QuilletProcess quillet{QuilletProcess::Reply{reply}};
    ASSERT_TRUE(quillet.waitUntilOnTheBus());
    ASSERT_TRUE(quillet.waitForLog(QStringLiteral("Global shortcuts from the desktop: "
                                                  "polish-preview is Ctrl+Alt+P, polish-now is "
                                                  "Ctrl+Alt+Shift+P")))
        << qPrintable(quillet.log());
    report("the shortcuts were bound after the start", quillet.startedAt());
    EXPECT_EQ(quillet.log().count(QStringLiteral("global shortcuts portal binds")), 1)
        << qPrintable(quillet.log());

    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+p")));
    ASSERT_TRUE(DesktopWindows::waitForAccessible(quillet.processId(), reply))
        << qPrintable(quillet.log());
    report("the press showed the preview", pressed);
    ASSERT_TRUE(waitUntilActive(quillet.processId()));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(editor.waitForText(QStringLiteral("Hello ") + reply + QStringLiteral("!")))
        << qPrintable(quillet.log());
    EXPECT_EQ(pasted(type), std::pair(type, usersBytes));
}

} // namespace
