// The Engine Settings window offscreen, on a settings file of its own, against a loopback server
// standing in for the chosen engine's server.

#include "Settings/EngineSettingsWindowController.h"

#include "Platform/Simulated/SimulatedKeyring.h"
#include "Settings/ApiKeyStore.h"
#include "Settings/Settings.h"
#include "support/EngineOutcome.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Choice = Settings::EngineChoice;
using Response = LoopbackHttpServer::Response;

// Runs the window on Qt's own event loop instead of a simulated queue. Results therefore arrive in
// real time: a test waits for a condition with qWaitFor, bounded by engineSafetyMs, instead of
// running a queue until it is idle.
class EngineSettingsWindowTest : public testing::Test {
protected:
    // Both engines get the same server address, and the request path tells them apart. Ollama's
    // list has two models and the OpenAI-compatible one three, so a count in the status also shows
    // which list was asked for. Any other path gets a 404.
    void SetUp() override {
        settings.setOllamaBaseURL(server.baseURL());
        settings.setOpenAIBaseURL(server.baseURL());
        server.respondWith([](const LoopbackHttpServer::Request& request) {
            if (request.path == "/api/tags")
                return Response::untilClose(200, {R"({"models":[{"name":"llama3.2"},)"
                                                  R"({"name":"qwen2.5:7b"}]})"});
            if (request.path == "/v1/models")
                return Response::untilClose(200,
                                            {R"({"data":[{"id":"a"},{"id":"b"},{"id":"c"}]})"});
            return Response::untilClose(404, {});
        });
    }

    // The window must be active before key clicks and focus checks mean anything. A failed ASSERT
    // here leaves just this helper: the test is marked as failed but its body goes on.
    void showAndActivate() {
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.window()));
    }
    // Reads through a QSettings of its own, so the check does not depend on what the Settings
    // object reports. A key that is absent gives an empty string.
    QString stored(const QString& key) const {
        return QSettings(path, QSettings::IniFormat).value(key).toString();
    }
    QStringList listedModels() const {
        QStringList models;
        for (int i = 0; i < controller.modelField().count(); ++i)
            models << controller.modelField().itemText(i);
        return models;
    }
    // Returns false when the text has not appeared within the limit, so that the caller can print
    // the status that was shown instead.
    bool waitForStatus(const QString& text) {
        return QTest::qWaitFor([&] { return controller.connectionStatus().text() == text; },
                               engineSafetyMs);
    }

    // The cast is unchecked and relies on the platform scope below having supplied a simulated
    // keyring.
    SimulatedKeyring& keyring() { return static_cast<SimulatedKeyring&>(Platform::keyring()); }
    // Sends one key event per character, so the field changes once for each of them. Text already
    // in the field is not cleared first: a test that wants to replace it has to select it before.
    void type(QLineEdit& field, const QString& text) {
        field.setFocus();
        QTest::keyClicks(&field, text);
    }

    // Members are built in this order and destroyed in reverse. The platform scope comes first, so
    // it is in place for the server, the key store and the window, and is the last to go.
    Platform::Scope scope{qtMainQueue()};
    LoopbackHttpServer server;
    QTemporaryDir folder;
    QString path = folder.filePath("Quillet.conf");
    Settings settings{path};
    ApiKeyStore keys;
    // Built from the settings and the key store, so it has to stay declared after both of them.
    EngineSettingsWindowController controller{settings, keys};
};

TEST_F(EngineSettingsWindowTest, EveryFieldIsNamedForScreenReadersAndReachedByTabInOrder) {
    // The key field takes the focus only where it is enabled.
    settings.setEngineChoice(Choice::openAICompatible);
    showAndActivate();
    EXPECT_EQ(controller.window().windowTitle(), "Quillet Engine Settings");
    // Listed in the expected Tab order, since the loop at the end of the test walks this vector.
    // The same order lines up the expected names and labels.
    std::vector<QWidget*> fields{&controller.engineField(), &controller.addressField(),
                                 &controller.modelField(), &controller.keyField(),
                                 &controller.testButton()};
    // A screen reader reads a field by its name, or by the label it is labelled by.
    std::vector<QString> names;
    // The button has neither an accessible name set nor a label beside it, hence the empty last
    // entry in both lists. A screen reader gets its own text, which is checked separately.
    std::vector<QString> labels;
    for (QWidget* field : fields) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        names.push_back(field->accessibleName());
        QString labelledBy;
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
            labelledBy = label->text(QAccessible::Name);
        labels.push_back(labelledBy);
    }
    EXPECT_EQ(names, (std::vector<QString>{"Engine", "Server address", "Model", "API key", ""}));
    EXPECT_EQ(labels,
              (std::vector<QString>{"Engine:", "Server address:", "Model:", "API key:", ""}));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(&controller.testButton())->text(QAccessible::Name),
        "Test Connection");
    // Showing the window must put the focus on the first field, because the Tab walk starts from
    // there at index 1.
    EXPECT_EQ(QApplication::focusWidget(), &controller.engineField());
    for (std::size_t next = 1; next < fields.size(); ++next) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // In a field made of several widgets the focus can sit on an inner one, such as the line
        // edit of an editable combo box, so a direct child of the field counts as well.
        EXPECT_TRUE(focused == fields[next] || focused->parentWidget() == fields[next])
            << next << " " << focused->metaObject()->className();
    }
}

TEST_F(EngineSettingsWindowTest, ShowsTheStoredValuesAfreshEachTimeItIsShown) {
    settings.setEngineChoice(Choice::ollama);
    settings.setOllamaModel("qwen2.5:7b");
    showAndActivate();
    EXPECT_EQ(controller.engineField().currentText(), "Ollama (local)");
    EXPECT_EQ(controller.addressField().text(), server.baseURL());
    EXPECT_EQ(controller.modelField().currentText(), "qwen2.5:7b");
    // The stored model is shown at once, while the list arrives later from the server. Filling a
    // combo box can change its current text, which is why the text is checked again after the
    // wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listedModels().size() == 2; }, engineSafetyMs));
    EXPECT_EQ(listedModels(), (QStringList{"llama3.2", "qwen2.5:7b"}));
    EXPECT_EQ(controller.modelField().currentText(), "qwen2.5:7b") << "the list keeps the text";

    controller.window().close();
    // Edits the file while the window is closed and without a Settings setter, so the new values
    // can appear only if show() reads them again.
    QSettings(path, QSettings::IniFormat).setValue("engineChoice", "openAICompatible");
    QSettings(path, QSettings::IniFormat).setValue("openAIBaseURL", "http://10.0.0.9:1234");
    showAndActivate();
    EXPECT_EQ(controller.engineField().currentText(), "OpenAI-compatible server");
    EXPECT_EQ(controller.addressField().text(), "http://10.0.0.9:1234");
    // No model was stored for this engine. The field must not keep "qwen2.5:7b" from the Ollama
    // engine, and the placeholder says what an empty field stands for.
    EXPECT_EQ(controller.modelField().currentText(), "");
    EXPECT_EQ(controller.modelField().lineEdit()->placeholderText(), "The server's first model");
}

TEST_F(EngineSettingsWindowTest, StoresEachFieldAsItIsChangedWithTheKeyboard) {
    settings.setEngineChoice(Choice::ollama);
    showAndActivate();
    // One step down from Ollama is the OpenAI-compatible entry. The choice must be in the file
    // straight after the key press, with no confirmation and no wait.
    QTest::keyClick(&controller.engineField(), Qt::Key_Down);
    EXPECT_EQ(stored("engineChoice"), "openAICompatible");
    EXPECT_EQ(controller.addressField().text(), server.baseURL());

    controller.addressField().setFocus();
    // Moves the cursor to the end so that the slash lands behind the address. Both engines started
    // with the same address, so one extra character is enough to show that just the chosen
    // engine's key was written.
    QTest::keyClick(&controller.addressField(), Qt::Key_End);
    QTest::keyClicks(&controller.addressField(), "/");
    EXPECT_EQ(stored("openAIBaseURL"), server.baseURL() + "/");
    EXPECT_EQ(stored("ollamaBaseURL"), server.baseURL()) << "only the chosen server's";

    controller.modelField().setFocus();
    // The keys go to the combo box's inner line edit, because the model is free text and need not
    // be in the list. Ollama's model still reads as its default, so the two are kept apart.
    QTest::keyClicks(controller.modelField().lineEdit(), "qwen");
    EXPECT_EQ(stored("openAIModel"), "qwen");
    EXPECT_EQ(settings.ollamaModel(), "llama3.2");
}

// One outcome of the connection test. The arrange function runs before the window is shown and may
// change the server's replies or the stored address. The status may contain "<server>", which the
// test fills in with the address in force after arrange has run.
struct ConnectionCase {
    const char* name;
    Choice choice;
    std::function<void(EngineSettingsWindowTest&, LoopbackHttpServer&, Settings&)> arrange;
    QString status;
};

class TestConnection : public EngineSettingsWindowTest,
                       public testing::WithParamInterface<ConnectionCase> {};

TEST_P(TestConnection, SaysHowManyModelsTheServerHasOrWhyItDidNotAnswer) {
    settings.setEngineChoice(GetParam().choice);
    GetParam().arrange(*this, server, settings);
    showAndActivate();
    // Starts the test by keyboard, with Alt+T sent to the window and not to the button, so the
    // shortcut itself is covered too.
    QTest::keyClick(&controller.window(), Qt::Key_T, Qt::AltModifier);
    // The address is read from the settings here, after arrange, so the expected text names the
    // changed address in the NothingListening case.
    EXPECT_TRUE(waitForStatus(
        *withServer(GetParam().status, settings.serverBaseURL(GetParam().choice).value())))
        << controller.connectionStatus().text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , TestConnection,
    testing::Values(ConnectionCase{"Ollama", Choice::ollama, [](auto&, auto&, auto&) {},
                                   "Connected: 2 models"},
                    ConnectionCase{"OpenAICompatible", Choice::openAICompatible,
                                   [](auto&, auto&, auto&) {}, "Connected: 3 models"},
                    ConnectionCase{"KeyRefused", Choice::openAICompatible,
                                   [](auto&, LoopbackHttpServer& server, auto&) {
                                       // Replaces the replies by path from SetUp with a single one
                                       // for every request, whichever path it asks for.
                                       server.respondWith(Response::untilClose(401, {}));
                                   },
                                   "The server refused the API key."},
                    ConnectionCase{"NothingListening", Choice::ollama,
                                   [](auto&, auto&, Settings& settings) {
                                       // Points the engine away from the loopback server to an
                                       // address that refuses connections, so the failure is one
                                       // of connecting and not an HTTP status.
                                       settings.setOllamaBaseURL(refusedBaseURL());
                                   },
                                   "Could not connect to the server at <server>."}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return info.param.name; });

TEST_F(EngineSettingsWindowTest, KeepsTheKeyInTheKeyringForItsAddressAloneAndNowhereElse) {
    // Starts capturing before the key is typed, so that log lines from typing, saving, asking and
    // reading back are all searched at the end.
    LogCapture log;
    settings.setEngineChoice(Choice::openAICompatible);
    showAndActivate();
    EXPECT_EQ(controller.keyField().echoMode(), QLineEdit::Password);
    type(controller.keyField(), "sk-secret");
    const QString entry = "API key for " + server.baseURL();
    // The key arrives character by character and is saved in the background, so the wait is for
    // the whole key and not for the first entry that turns up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyring().secrets().value(entry) == "sk-secret"; },
                                engineSafetyMs));
    EXPECT_EQ(controller.keyStatusLabel().text(), "");

    // Asked with the key; a window shown again reads it back.
    controller.testConnection();
    // The status appears once the server has answered, so by then a request has been recorded and
    // last() has one to return.
    ASSERT_TRUE(waitForStatus("Connected: 3 models"));
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer sk-secret");
    controller.window().close();
    showAndActivate();
    // Reading from the keyring is asynchronous as well: the window can be active before the field
    // is filled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.keyField().text() == "sk-secret"; },
                                engineSafetyMs));

    // Another address has a key of its own, none yet.
    controller.addressField().selectAll();
    // The selection makes the typed address replace the old one instead of extending it, and
    // Return then finishes the edit.
    type(controller.addressField(), refusedBaseURL());
    QTest::keyClick(&controller.addressField(), Qt::Key_Return);
    // An empty field cannot be waited for, since it may be empty already. The short fixed wait
    // gives a late keyring answer the chance to put a key there wrongly.
    QTest::qWait(50);
    EXPECT_EQ(controller.keyField().text(), "");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("sk-secret"));
    for (const LoggedLine& line : log.lines())
        EXPECT_FALSE(line.message.contains("sk-secret")) << line.message.toStdString();
}

TEST_F(EngineSettingsWindowTest, WithoutAKeyringSaysSoAndKeepsTheKeyForThisSession) {
    // Stopped before the window is shown, so both the reading and the saving of the key meet a
    // keyring that is not running.
    keyring().setRunning(false);
    settings.setEngineChoice(Choice::openAICompatible);
    showAndActivate();
    type(controller.keyField(), "sk-session");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return controller.keyStatusLabel().text() ==
                   "No keyring is running, so the API key cannot be saved.";
        },
        engineSafetyMs));
    EXPECT_TRUE(keyring().secrets().isEmpty());

    // Becomes set when the listing arrives, whatever the header was. A missing header gives an
    // empty string, so it fails the comparison below and not the wait.
    std::optional<QString> sent;
    // A separate provider on the same key store, which shows that the key typed into the window is
    // available outside it. The provider is a temporary that is gone after this statement, and the
    // listing still has to arrive.
    EngineProvider(settings, {}, &keys).listModels([&](const ModelServer::Listing&) {
        sent = server.requests().last().headers.value("authorization");
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, engineSafetyMs));
    EXPECT_EQ(sent, "Bearer sk-session");
}

TEST_F(EngineSettingsWindowTest, TheOnDeviceModelHasNoServerToSetOrTest) {
    settings.setEngineChoice(Choice::appleOnDevice);
    showAndActivate();
    EXPECT_FALSE(controller.addressField().isEnabled());
    EXPECT_FALSE(controller.modelField().isEnabled());
    EXPECT_FALSE(controller.keyField().isEnabled());
    EXPECT_FALSE(controller.testButton().isEnabled());
    // Time for a request to reach the server if one were sent by mistake. Without the wait the
    // list of requests could be empty merely because it was read too early.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EngineSettingsWindowTest, ClosingAndReopeningKeepsTheSameWindow) {
    showAndActivate();
    QWidget* window = &controller.window();
    window->close();
    showAndActivate();
    EXPECT_EQ(&controller.window(), window);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
