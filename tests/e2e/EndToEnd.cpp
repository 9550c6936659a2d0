/*
 * Drives the desktop from outside the application under test: input goes out through xdotool, text
 * through a D-Bus call, and results are read back from the log, the clipboard, the window list and
 * accessibility. Nearly every step polls through RealDesktop::waitFor and reports failure as false
 * or an empty optional, so a test asserts on each result before taking the next step. The fixtures
 * let a test body start only once the application has launched and the clipboard is owned.
 */
#include "e2e/EndToEnd.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <iostream>

namespace EndToEndHelpers {

const QString reply = QStringLiteral("The polished text.");

// The last entry gives its length, four escaped bytes plus " raw" making 8, because a QByteArray
// built from the bare literal would stop at the leading zero byte and be empty.
const ClipboardFormats usersClipboard{
    {QStringLiteral("text/plain"), "the user's own words"},
    {QStringLiteral("text/html"), "<p>the user's <b>own</b> words</p>"},
    {QStringLiteral("application/x-quillet-test"), QByteArray("\x00\x01\xfe\xff raw", 8)},
};

bool clipboardIs(const ClipboardFormats& expected) {
    return RealDesktop::waitFor(
        [&] { return ClipboardPeer::read(formatsOf(expected)) == expected; });
}

bool xdotool(const QStringList& arguments) {
    return RealDesktop::run(QStringLiteral("xdotool"), arguments);
}

bool pressKeys(const QString& keys) {
    // Splits on spaces only: "Down Return" becomes two key arguments pressed in turn, while
    // "ctrl+alt+p" stays one chord.
    return xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' ')));
}

bool pressHotKey(const QuilletProcess& quillet, const QString& keys) {
    const auto triggers = [&] { return quillet.log().count(QStringLiteral("Trigger: ")); };
    // Counted before the press because the log keeps earlier triggers: with one already logged,
    // only a second satisfies the wait.
    const qsizetype before = triggers();
    return pressKeys(keys) && RealDesktop::waitFor([&] { return triggers() > before; });
}

bool clickAt(const QPoint& point, int button) {
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
}

bool waitUntilInFront(TestEditor& editor) {
    return editor.waitUntilReady() && RealDesktop::waitFor([&] {
               return DesktopWindows::activeWindowOf(editor.processId()).has_value();
           });
}

bool callPolishText(const QuilletProcess& quillet, const QString& text) {
    const QString service = QStringLiteral("app.quillet.Quillet");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The instance under test, and no other: before it owns the name, the bus would start an
    // installed quillet by activation to answer the call.
    if (!RealDesktop::waitFor([&] {
            const QDBusReply<uint> owner = bus.interface()->servicePid(service);
            // The reply is invalid while nobody owns the name, which keeps the wait going.
            return owner.isValid() && qint64(owner.value()) == quillet.processId();
        }))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/app/quillet/Quillet"), service, QStringLiteral("polishText"));
    call << text;
    // Covers the process ending after the wait: the call then fails instead of starting another
    // instance.
    call.setAutoStartService(false);
    return bus.call(call).type() == QDBusMessage::ReplyMessage;
}

std::optional<DesktopWindows::Window> waitForPanel(const QuilletProcess& quillet) {
    std::optional<DesktopWindows::Window> panel;
    RealDesktop::waitFor([&] {
        panel = DesktopWindows::windowOfType(quillet.processId(), QStringLiteral("UTILITY"));
        return panel.has_value();
    });
    // Empty if the wait ran out, since the lambda stores its latest look here.
    return panel;
}

bool waitUntilPanelCloses(const QuilletProcess& quillet) {
    return RealDesktop::waitFor([&] {
        return !DesktopWindows::windowOfType(quillet.processId(), QStringLiteral("UTILITY"));
    });
}

bool waitForAlert(const QuilletProcess& quillet, const QString& text) {
    return RealDesktop::waitFor([&] {
               return DesktopWindows::windowOfType(quillet.processId(), QStringLiteral("DIALOG"))
                   .has_value();
           }) &&
           DesktopWindows::waitForAccessible(quillet.processId(), text).has_value();
}

} // namespace EndToEndHelpers

EditorWith::EditorWith(TestEditor::Kind kind, const char* variable) {
    // A child process copies the environment when it starts, so the variable is set before the
    // editor is created and removed afterwards to keep it from later processes.
    qputenv(variable, "1");
    editor.emplace(kind);
    qunsetenv(variable);
}

void EndToEnd::SetUp() {
    ASSERT_TRUE(quillet.waitUntilLaunched()) << quillet.log().toStdString();
    ASSERT_TRUE(owner.waitUntilOwning());
}

void EndToEnd::TearDown() {
    // GoogleTest runs this even after a fatal failure in SetUp, so a failed launch prints the log
    // too.
    if (HasFailure())
        std::cerr << "quillet's log:\n" << quillet.log().toStdString();
}

void EndToEndHotKeys::SetUp() {
    EndToEnd::SetUp();
    ASSERT_TRUE(QuilletProcess::holdsHotKeys());
}
