/*
 * Checks which polish engine is handed out for the stored choice and the state of the on-device
 * model, and which address, model and key it carries. The settings live in an INI file in a
 * temporary folder, written through Settings or directly. The provider reads them when an engine
 * is asked for, so one provider serves several configurations within a test. Its answer comes
 * through a callback on the simulated main queue, so a test has to run that queue before it can
 * look at the engine.
 */
#include "Settings/EngineProvider.h"
#include "Engine/OllamaEngine.h"
#include "Engine/OpenAICompatibleEngine.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedKeyring.h"
#include "Platform/Simulated/SimulatedLanguageModel.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Settings/ApiKeyStore.h"
#include "Settings/Settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

using Choice = Settings::EngineChoice;
using Reason = LanguageModel::UnavailableReason;

class EngineProviderTest : public testing::Test {
protected:
    // Declared first, so the simulated platform exists before the settings and the provider are
    // built and outlives them both.
    SimulatedDesktop desktop;
    QTemporaryDir folder;
    QString path = folder.filePath("Quillet.conf");
    Settings settings{path};
    EngineProvider provider{settings};

    void store(const QString& key, const QString& value) {
        // Writes the file directly instead of using a Settings setter, which lets a test store a
        // value such as an empty address. The temporary QSettings writes its change out when it is
        // destroyed at the end of the statement.
        QSettings(path, QSettings::IniFormat).setValue(key, value);
    }

    // Turns the provider's asynchronous answer into a return value. The callback writes to locals
    // by reference, so the queue must have run it before this method returns. If no answer comes,
    // the expectation fails and the result is null.
    std::unique_ptr<PolishEngine> currentEngine() {
        std::unique_ptr<PolishEngine> engine;
        bool answered = false;
        provider.currentEngine([&](std::unique_ptr<PolishEngine> given) {
            engine = std::move(given);
            answered = true;
        });
        EXPECT_FALSE(answered) << "never answers synchronously";
        EXPECT_TRUE(desktop.mainQueue().runUntil([&] { return answered; }));
        return engine;
    }
};

TEST_F(EngineProviderTest, FollowsTheEngineChoiceAndTheModelsAvailabilityAtEachCall) {
    struct Case {
        std::optional<Choice> choice; // none: the key is absent
        std::optional<Reason> unavailable;
        QString engine;
    };
    // An absent choice acts as automatic: the on-device engine when the model is available, Ollama
    // when it is not. An explicit choice stands whatever the availability, so appleOnDevice with
    // deviceNotEligible still gives "Apple On-Device".
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "Apple On-Device"},
        {std::nullopt, Reason::modelNotReady, "Ollama (local)"},
        {Choice::automatic, Reason::appleIntelligenceNotEnabled, "Ollama (local)"},
        {Choice::automatic, Reason::deviceNotEligible, "Ollama (local)"},
        {Choice::automatic, Reason::other, "Ollama (local)"},
        {Choice::automatic, std::nullopt, "Apple On-Device"},
        {Choice::appleOnDevice, Reason::deviceNotEligible, "Apple On-Device"},
        {Choice::ollama, std::nullopt, "Ollama (local)"},
        {Choice::openAICompatible, std::nullopt, "OpenAI-compatible server"},
        {Choice::openAICompatible, Reason::deviceNotEligible, "OpenAI-compatible server"},
    };
    for (const Case& c : cases) {
        // All cases share one file and one provider. Removing the key keeps a case without a
        // choice independent of what an earlier case stored.
        if (c.choice)
            settings.setEngineChoice(*c.choice);
        else
            QSettings(path, QSettings::IniFormat).remove("engineChoice");
        desktop.languageModel().setUnavailable(c.unavailable);
        const auto engine = currentEngine();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->displayName(), c.engine)
            << (c.choice ? Settings::rawValue(*c.choice).toStdString() : "absent");
    }
}

TEST_F(EngineProviderTest, HandsOllamaTheStoredAddressAndModelUnchanged) {
    settings.setEngineChoice(Choice::ollama);
    // This variable owns the engine that the raw pointer from the cast points into, so it has to
    // stay alive for the checks below.
    const auto defaults = currentEngine();
    const auto* ollama = dynamic_cast<const OllamaEngine*>(defaults.get());
    ASSERT_NE(ollama, nullptr);
    EXPECT_EQ(ollama->baseURL(), "http://127.0.0.1:11434");
    EXPECT_EQ(ollama->model(), "llama3.2");

    // The first address has a path and a trailing slash, which must survive as typed. The second
    // is null and is stored with an empty model: both must come back empty and not turn into the
    // defaults checked above.
    for (const QString& address : {QString("http://10.0.0.2:8080/ollama/"), QString()}) {
        store("ollamaBaseURL", address);
        store("ollamaModel", address.isEmpty() ? "" : "mistral:7b");
        const auto engine = currentEngine();
        ollama = dynamic_cast<const OllamaEngine*>(engine.get());
        ASSERT_NE(ollama, nullptr);
        EXPECT_EQ(ollama->baseURL(), address);
        EXPECT_EQ(ollama->model(), address.isEmpty() ? "" : "mistral:7b");
    }

    // The readiness check's probe goes to the same server, whatever engine is chosen.
    settings.setEngineChoice(Choice::appleOnDevice);
    // This call returns the engine directly, without the queue. The last pass of the loop left an
    // empty address in the file, so that is what the engine must carry.
    const auto probed = provider.ollamaEngine();
    ollama = dynamic_cast<const OllamaEngine*>(probed.get());
    ASSERT_NE(ollama, nullptr);
    EXPECT_EQ(ollama->baseURL(), "");
}

TEST_F(EngineProviderTest, HandsTheOpenAICompatibleServerItsStoredAddressAndModel) {
    settings.setEngineChoice(Choice::openAICompatible);
    const auto defaults = currentEngine();
    const auto* server = dynamic_cast<const OpenAICompatibleEngine*>(defaults.get());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->baseURL(), "http://127.0.0.1:8080");
    EXPECT_EQ(server->model(), "");

    settings.setOpenAIBaseURL("http://10.0.0.3:1234/");
    settings.setOpenAIModel("qwen2.5-7b");
    const auto stored = currentEngine();
    server = dynamic_cast<const OpenAICompatibleEngine*>(stored.get());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->baseURL(), "http://10.0.0.3:1234/");
    EXPECT_EQ(server->model(), "qwen2.5-7b");
}

TEST_F(EngineProviderTest, GivesTheOpenAICompatibleEngineOnlyTheKeySavedForItsAddress) {
    settings.setEngineChoice(Choice::openAICompatible);
    ApiKeyStore keys;
    const EngineProvider keyed(settings, {}, &keys);
    // Asks anew at each call, so it sees the current address and keys. The cast is to a reference,
    // so an engine of another type throws std::bad_cast instead of giving a null pointer.
    const auto keyOf = [&] {
        std::unique_ptr<PolishEngine> engine;
        keyed.currentEngine(
            [&](std::unique_ptr<PolishEngine> given) { engine = std::move(given); });
        EXPECT_TRUE(desktop.mainQueue().runUntil([&] { return engine != nullptr; }));
        return dynamic_cast<const OpenAICompatibleEngine&>(*engine).hasAPIKey();
    };
    EXPECT_FALSE(keyOf());

    keys.save("http://127.0.0.1:8080", "sk-local", {});
    // The queue has to run the save to its end before the key is looked for in the engine and in
    // the keyring.
    desktop.mainQueue().runUntilIdle();
    EXPECT_TRUE(keyOf());
    EXPECT_EQ(desktop.keyring().secrets().value("API key for http://127.0.0.1:8080"), "sk-local");

    settings.setOpenAIBaseURL("https://elsewhere.example");
    EXPECT_FALSE(keyOf()) << "a key goes to the address it was saved for alone";
}

TEST_F(EngineProviderTest, TheChosenOnDeviceEngineReportsAMissingModelItself) {
    settings.setEngineChoice(Choice::appleOnDevice);
    desktop.languageModel().setUnavailable(Reason::deviceNotEligible);
    // The provider hands out the chosen engine although its model is unavailable. The reason
    // appears only when text is streamed, as a failed signal, so the slot is connected before the
    // queue runs.
    const auto engine = currentEngine();
    auto stream = engine->stream("text", Tone::fixGrammar);
    QString message;
    QObject::connect(stream.get(), &EngineStream::failed,
                     [&](const ErrorPtr& error) { message = *userFacingMessage(*error); });
    ASSERT_TRUE(desktop.mainQueue().runUntil([&] { return stream->hasEnded(); }));
    EXPECT_EQ(message, "Apple Intelligence isn't supported on this computer. Switch the engine to "
                       "Ollama from the tray icon.");
}

} // namespace
