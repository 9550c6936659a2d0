/*
 * Checks that API keys are saved to and read from a simulated keyring, one entry per server
 * address. Saves and reads answer through callbacks that run from the main queue, so the tests
 * drive the queue before looking at results. A second `ApiKeyStore` plays the next run of the
 * application, sharing the keyring but not the first store's memory.
 */
#include "Settings/ApiKeyStore.h"

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedKeyring.h"
#include "Platform/Simulated/SimulatedMainQueue.h"

#include <gtest/gtest.h>

namespace {

const QString address = "http://127.0.0.1:8080";
const QString entry = "API key for http://127.0.0.1:8080";

class ApiKeyStoreTest : public testing::Test {
protected:
    QString read(ApiKeyStore& from, const QString& baseURL = address) {
        std::optional<QString> key;
        from.read(baseURL, [&](const QString& saved) { key = saved; });
        EXPECT_FALSE(key.has_value()) << "answers later";
        EXPECT_TRUE(desktop.mainQueue().runUntil([&] { return key.has_value(); }));
        // The fallback tells a missing answer apart from an empty string, which means that no key
        // is saved.
        return key.value_or("<none>");
    }

    // Declared before `keys`, so the simulated platform exists before the store and outlives it.
    SimulatedDesktop desktop;
    ApiKeyStore keys;
};

TEST_F(ApiKeyStoreTest, KeysTypedInQuickSuccessionLeaveTheLastInTheKeyring) {
    std::vector<bool> answers;
    // All four saves are made before the queue runs, and only two of them are answered.
    for (const char* typed : {"s", "sk", "sk-1", "sk-12"})
        keys.save(address, typed, [&](bool saved) { answers.push_back(saved); });
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(desktop.keyring().secrets().value(entry), "sk-12");
    EXPECT_EQ(answers, (std::vector<bool>{true, true})) << "the writes overtaken are not made";
    EXPECT_EQ(read(keys), "sk-12");

    // Another run of the application finds it in the keyring.
    ApiKeyStore nextRun;
    EXPECT_EQ(read(nextRun), "sk-12");
    // Another port is another address, with its own entry.
    EXPECT_EQ(read(nextRun, "http://127.0.0.1:8081"), "");

    // Saving an empty key removes the entry. The callback may be left empty.
    keys.save(address, "", {});
    desktop.mainQueue().runUntilIdle();
    EXPECT_FALSE(desktop.keyring().secrets().contains(entry));
}

TEST_F(ApiKeyStoreTest, WithoutAKeyringAKeyLastsForThisSessionOnly) {
    desktop.keyring().setRunning(false);
    std::optional<bool> saved;
    keys.save(address, "sk-session", [&](bool kept) { saved = kept; });
    ASSERT_TRUE(desktop.mainQueue().runUntil([&] { return saved.has_value(); }));
    // False reports that the key was not stored, yet the same store still returns it below; a new
    // store finds nothing.
    EXPECT_FALSE(*saved);
    EXPECT_EQ(read(keys), "sk-session");
    ApiKeyStore nextRun;
    EXPECT_EQ(read(nextRun), "");
    EXPECT_EQ(ApiKeyStore::noKeyringMessage(),
              "No keyring is running, so the API key cannot be saved.");
}

} // namespace
