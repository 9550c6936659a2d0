// The private desktop the Linux backend's tests run on: accessibility is switched on, and each test
// editor starts, takes keyboard focus and holds the text it is given.

#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

TEST(PrivateDesktop, HasAccessibilitySwitchedOn) {
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties"),
                       QDBusConnection::sessionBus());
    const QDBusReply<QVariant> enabled = bus.call(
        QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    ASSERT_TRUE(enabled.isValid()) << enabled.error().message().toStdString();
    EXPECT_TRUE(enabled.value().toBool());
}

class PrivateDesktopEditor : public testing::TestWithParam<TestEditor::Kind> {};

TEST_P(PrivateDesktopEditor, TakesFocusAndHoldsText) {
    TestEditor editor(GetParam());
    ASSERT_TRUE(editor.waitUntilReady());
    EXPECT_GT(editor.processId(), 0);
    EXPECT_TRUE(
        editor.hold(QStringLiteral("a "), QStringLiteral("😀e\u0301"), QStringLiteral(" b")));
}

INSTANTIATE_TEST_SUITE_P(, PrivateDesktopEditor,
                         testing::Values(TestEditor::Kind::gtk3Entry,
                                         TestEditor::Kind::gtk4TextView,
                                         TestEditor::Kind::qtLineEdit,
                                         TestEditor::Kind::qtTextEdit),
                         [](const auto& info) { return TestEditor::name(info.param); });
