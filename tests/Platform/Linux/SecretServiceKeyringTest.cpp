// The Secret Service keyring against GNOME Keyring on the private desktop's session bus, and with
// no keyring there at all.

#include "Platform/Linux/SecretServiceKeyring.h"
#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Platform.h"
#include "support/PrivateKeyring.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Bounds each wait for an answer; a quick answer ends the wait early.
constexpr int patienceMs = 20000;

// Turns the callback into a return value. The outer optional tells whether an answer came, the
// inner one whether there is a secret. A timeout also returns nullopt, so the expectation is what
// tells the two apart.
std::optional<QString> read(Keyring& keyring, const QString& name) {
    std::optional<std::optional<QString>> answer;
    keyring.read(name, [&](const std::optional<QString>& secret) { answer = secret; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, patienceMs));
    return answer.value_or(std::nullopt);
}

// Waits in the same way; a timeout fails the expectation and returns false.
bool write(Keyring& keyring, const QString& name, const QString& secret) {
    std::optional<bool> answer;
    keyring.write(name, secret, [&](bool kept) { answer = kept; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, patienceMs));
    return answer.value_or(false);
}

TEST(SecretServiceKeyring, StoresReadsReplacesAndRemovesASecret) {
    PrivateKeyring service;
    ASSERT_TRUE(service.isReady());
    SecretServiceKeyring keyring;
    const QString name = "API key for http://127.0.0.1:8080";
    EXPECT_EQ(read(keyring, name), std::nullopt);
    ASSERT_TRUE(write(keyring, name, "sk-first"));
    ASSERT_TRUE(write(keyring, name, "sk-second"));
    EXPECT_EQ(read(keyring, name), "sk-second");
    // Differs from the stored name in the last digit alone, so names must match in full.
    EXPECT_EQ(read(keyring, "API key for http://127.0.0.1:8081"), std::nullopt);
    // Writing an empty secret removes the entry, as the next read shows.
    ASSERT_TRUE(write(keyring, name, ""));
    EXPECT_EQ(read(keyring, name), std::nullopt);
    EXPECT_TRUE(write(keyring, name, "")) << "nothing to remove is removed";
}

} // namespace
