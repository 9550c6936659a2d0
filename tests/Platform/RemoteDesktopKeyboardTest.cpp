// The remote desktop portal's keyboard against a portal of the test's own: a keystroke reaches the
// desktop in the order it was pressed, although the portal's front end passes on the calls it
// holds at one time in an order of its own (xdg-desktop-portal handles each on a thread).

#include "Platform/Wayland/RemoteDesktopKeyboard.h"

#include "Core/KeyCodes.h"
#include "Platform/Wayland/PortalRequest.h"

#include "support/FakePortal.h"

#include <gtest/gtest.h>

#include <QDBusPendingCall>
#include <QTest>

#include <optional>

namespace {

constexpr int patienceMilliseconds = 10000;
constexpr uint keyboardDevice = 1;
constexpr int controlKeysym = 0xffe3;
constexpr int vKeysym = 0x76;

// True once the portal has seen every call that `bus` sent before this one.
bool fence(const QDBusConnection& bus) {
    const QDBusPendingCall pending = bus.asyncCall(QDBusMessage::createMethodCall(
        Portal::service, Portal::objectPath, QStringLiteral("org.freedesktop.portal.RemoteDesktop"),
        QStringLiteral("Fence")));
    return QTest::qWaitFor([&] { return pending.isFinished(); }, patienceMilliseconds);
}

TEST(RemoteDesktopKeyboardTest, AKeystrokeReachesTheDesktopInTheOrderPressed) {
    BusWithoutServices bus;
    ASSERT_TRUE(bus->isRunning());
    FakePortal::Options keyboardOnly;
    keyboardOnly.deviceTypes = keyboardDevice;
    FakePortal portal(*bus, keyboardOnly);
    const QDBusConnection connection = bus->connect();
    RemoteDesktopKeyboard keyboard(connection);
    std::optional<bool> granted;
    keyboard.requestPermission({}, [&](bool answer, const QString&) { granted = answer; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, patienceMilliseconds));
    ASSERT_TRUE(*granted);

    keyboard.press(VirtualKey::v, true, ModifierFlag::command);
    keyboard.press(VirtualKey::v, false, ModifierFlag::command);
    ASSERT_TRUE(fence(connection));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            portal.passOnHeldKeys();
            return portal.keysPassedOn().size() >= 4;
        },
        patienceMilliseconds));
    EXPECT_EQ(
        portal.keysPassedOn(),
        (std::vector<FakePortal::Key>{
            {controlKeysym, true}, {vKeysym, true}, {vKeysym, false}, {controlKeysym, false}}));
}

} // namespace
