// `quillet polish` end to end: the real binary, a settings file of its own, and a loopback server
// in place of Ollama.

#include "Engine/PromptBuilder.h"
#include "Settings/Settings.h"
#include "support/LoopbackHttpServer.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <vector>

using Response = LoopbackHttpServer::Response;

namespace {

// Only a hung command waits this long.
constexpr int safetyMs = 20000;

// One line of Ollama's newline-delimited JSON. The raw literals keep their \n as a JSON escape
// inside the text, so the newline added here is the only real one.
QByteArray line(const QByteArray& json) {
    return json + "\n";
}

// A reply with a preamble, draft tags and a line break, as a model streams it.
const Response chattyReply = Response::chunked(
    200, {line(R"({"response":"Sure! Here is the corrected text:"})"),
          line(R"({"response":"\n\n<draft>I have"})"),
          line(R"({"response":" an apple.\nThanks.</draft>\n"})"), line(R"({"done":true})")});

struct Result {
    int exitCode = -1;
    QString output;
    QString errors;
};

// The command under test is a separate process, so a test steers it through the stored settings,
// its arguments and standard input, and judges it by its Result and the requests the server
// recorded.
class PolishCommandTest : public testing::Test {
protected:
    LoopbackHttpServer server;
    QTemporaryDir config;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing binary path
        // shows up as this one message and not as a row of failed runs.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUILLET_BINARY"));
        store("ollamaBaseURL", server.baseURL());
        store("ollamaModel", "test-model");
    }

    void store(const QString& key, const QString& value) {
        // The temporary writes its change to the file when it is destroyed at the end of the
        // statement, so a command started on the next line already reads the new value.
        QSettings(config.filePath("Quillet/Quillet.conf"), QSettings::IniFormat)
            .setValue(key, value);
    }
    QString stored(const QString& key) const {
        return QSettings(config.filePath("Quillet/Quillet.conf"), QSettings::IniFormat)
            .value(key)
            .toString();
    }

    // Runs the command once with the draft on standard input. Settings and server stay as they
    // were left, so a test can call it repeatedly.
    Result polish(const QStringList& arguments, const QByteArray& draft) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // store() writes to Quillet/Quillet.conf below this directory, which is where the command
        // then looks for its settings instead of in the home of whoever runs the tests.
        environment.insert("XDG_CONFIG_HOME", config.path());
        // No display, and no session bus whose keyring could ask the user for a password.
        for (const char* display :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(display);
        // A command that aborts its request (an error status) and exits at once can leave the
        // exchange to Qt's network thread, which the leak checker then reports at exit. What a
        // finished process hands back to the system is not what these tests check; the engine's
        // own tests run under the leak checker.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("QUILLET_BINARY"), QStringList{"polish"} + arguments);
        // start() returns before the process is up; QProcess keeps the draft and writes it later.
        // Closing the channel takes effect after the last byte and gives the command its end of
        // input, without which it would go on waiting for more draft.
        process.write(draft);
        process.closeWriteChannel();
        // Waiting keeps this thread's event loop turning, so the loopback server answers.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, safetyMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(PolishCommandTest, PrintsTheCleanedRewriteOfTheTrimmedDraftInTheChosenTone) {
    store("defaultTone", "friendly");
    struct Case {
        QStringList arguments;
        Tone tone;
    };
    const std::vector<Case> cases{
        {{}, Tone::friendly},
        {{"--tone", "concise"}, Tone::concise},
        {{"--tone=fixGrammar"}, Tone::fixGrammar},
    };
    server.respondWith(chattyReply);
    for (const Case& c : cases) {
        const Result result = polish(c.arguments, "\n  i has a apple \n\n");
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(result.output, "I have an apple.\nThanks.\n");
        EXPECT_EQ(result.errors, "");

        ASSERT_FALSE(server.requests().isEmpty());
        const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
        EXPECT_EQ(body["model"], "test-model");
        EXPECT_EQ(body["prompt"], PromptBuilder::userPrompt("i has a apple"));
        EXPECT_EQ(body["system"], PromptBuilder::instructions(c.tone));
    }
}

// A custom tone is chosen by its name and sends its own instruction; the choices name it.
TEST_F(PolishCommandTest, PolishesInACustomToneByItsName) {
    const Tone reminder = Tone::custom("Polite Reminder", "Make it a polite reminder.");
    Settings(config.filePath("Quillet/Quillet.conf")).setCustomTones({reminder});
    server.respondWith(chattyReply);
    const Result result = polish({"--tone", "Polite Reminder"}, "pay the invoice");
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_FALSE(server.requests().isEmpty());
    const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body["system"], PromptBuilder::instructions(reminder));

    // Part of a name does not match. The refusal is a usage error, status 2, and its list of
    // choices puts the custom tone after the built-in ones, in quotes.
    const Result wrong = polish({"--tone", "Reminder"}, "pay the invoice");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.errors.contains("Choose fixGrammar, professional, friendly, concise or "
                                      "\"Polite Reminder\"."))
        << wrong.errors.toStdString();
}

TEST_F(PolishCommandTest, StreamsEachCleanedSnapshotAsAJsonLineBeforeTheFinalRewrite) {
    server.respondWith(chattyReply);
    const Result result = polish({"--stream"}, "i has a apple");
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();

    // Snapshots come first, one JSON string a line, then an empty line, then the plain rewrite.
    // Line breaks inside a snapshot are escaped as JSON, so the first "\n\n" can only be the
    // separator.
    const qsizetype emptyLine = result.output.indexOf("\n\n");
    ASSERT_GE(emptyLine, 0) << result.output.toStdString();
    QStringList snapshots;
    // QJsonDocument takes an object or array at the top level, so each bare string is parsed as
    // the one element of an array.
    for (const QString& json : result.output.first(emptyLine).split(u'\n'))
        snapshots << QJsonDocument::fromJson('[' + json.toUtf8() + ']').array().at(0).toString();
    // These are the cleaned texts after the first, second and third line of chattyReply: the
    // preamble alone cleans to nothing, the opening draft tag is gone from the second, the closing
    // one from the third.
    EXPECT_TRUE(coalescedFrom(snapshots, {"", "I have", "I have an apple.\nThanks."}))
        << result.output.toStdString();
    EXPECT_EQ(result.output.sliced(emptyLine + 2), "I have an apple.\nThanks.\n");
}

// An error status answered in one piece: the network layer has read the whole answer, and queued
// its error, before the command sees the head.
Response wholeErrorAnswer(int status) {
    // The body is exactly 16 bytes, as Content-Length announces; another text needs another
    // number.
    return Response{{LoopbackHttpServer::Write{
        {},
        Response::head(status, "Content-Length: 16\r\nConnection: close\r\n") +
            R"({"error":"boom"})"}}};
}

// A run that was called properly but got no usable text exits with 1 and one line for the user, in
// contrast to the 2 of a usage error. Each case arranges its failure and then runs twice, with and
// without --stream.
TEST_F(PolishCommandTest, PrintsTheUsersTextOfAFailureAndExitsNonZero) {
    // A plain HTTP server answers the greeting of a secure connection with a 400 and closes.
    QTcpServer plainServer;
    ASSERT_TRUE(plainServer.listen(QHostAddress::LocalHost));
    QObject::connect(&plainServer, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = plainServer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString errors;
    };
    const std::vector<Case> cases{
        {"HTTP 404", [&] { server.respondWith(wholeErrorAnswer(404)); },
         "The local model request failed (HTTP 404).\n"},
        {"HTTP 500", [&] { server.respondWith(wholeErrorAnswer(500)); },
         "The local model request failed (HTTP 500).\n"},
        {"HTTP 500 in pieces",
         [&] { server.respondWith(Response::chunked(500, {line(R"({"error":"boom"})")})); },
         "The local model request failed (HTTP 500).\n"},
        {"secure address of a plain server",
         [&] {
             // The port is known only now, hence an arrangement and not a constant. The https
             // scheme makes the command open with a TLS greeting, which the plain server cannot
             // answer in kind.
             store("ollamaBaseURL", QString("https://127.0.0.1:%1").arg(plainServer.serverPort()));
         },
         "An SSL error has occurred and a secure connection to the server cannot be made.\n"},
        {"blank reply",
         [&] {
             server.respondWith(Response::chunked(
                 200, {line(R"({"response":" \n "})"), line(R"({"done":true})")}));
         },
         "The model returned no text.\n"},
        {"reply that cleans to nothing",
         [&] {
             server.respondWith(Response::chunked(
                 200, {line(R"({"response":"Here is the text:"})"), line(R"({"done":true})")}));
         },
         "The model returned no text.\n"},
        {"reply cut off before its done line",
         [&] { server.respondWith(Response::untilClose(200, {line(R"({"response":"Half a"})")})); },
         "The reply from Ollama ended before it was complete.\n"},
        {"refused connection",
         [&] {
             // Going out of scope closes the listener, which leaves an address that was free a
             // moment ago and on which nobody accepts connections.
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
             store("ollamaBaseURL", QString("http://127.0.0.1:%1").arg(closed.serverPort()));
         },
         "Could not connect to the server at <server>.\n"},
    };
    // Nothing but the one line of ours reaches standard error, streaming or not.
    for (const Case& c : cases) {
        for (const QStringList& arguments : {QStringList{}, QStringList{"--stream"}}) {
            // Undoes what an earlier case stored, since two of them point the address elsewhere.
            // It has to come before arrange(), whose own address must stand.
            store("ollamaBaseURL", server.baseURL());
            c.arrange();
            const Result result = polish(arguments, "i has a apple");
            const std::string what = c.what + (" " + arguments.join("")).toStdString();
            EXPECT_EQ(result.exitCode, 1) << what;
            // Hides the fixture's server for the rest of the loop body. The address is read back
            // from the settings because the refused port was chosen in arrange(); errors without
            // the marker pass through replace() unchanged.
            const QString server = QUrl(stored("ollamaBaseURL")).authority();
            EXPECT_EQ(result.errors, QString(c.errors).replace("<server>", server)) << what;
            // With --stream, snapshots may already be out when the failure comes, as with the
            // reply cut off after "Half a", so only the plain form promises an empty output.
            if (arguments.isEmpty()) {
                EXPECT_EQ(result.output, "") << what;
            }
        }
    }
}

// Both engines are pointed at the one server, so the path of the request tells which was used. The
// first case overrides engine and model, the second only the model, and the third falls back to
// the stored model.
TEST_F(PolishCommandTest, ChoosesTheEngineAndTheModelForOneRunWithoutStoringThem) {
    store("engineChoice", "ollama");
    store("openAIBaseURL", server.baseURL());
    // Answers in the form that belongs to the path: server-sent events closed by [DONE] for chat
    // completions, Ollama's JSON lines otherwise.
    server.respondWith([](const LoopbackHttpServer::Request& request) {
        if (request.path == "/v1/chat/completions")
            return Response::chunked(
                200, {"data: {\"choices\":[{\"delta\":{\"content\":\"Served.\"}}]}\n\n",
                      "data: [DONE]\n\n"});
        return chattyReply;
    });
    struct Case {
        QStringList arguments;
        QByteArray path;
        QString model;
        QString output;
    };
    const std::vector<Case> cases{
        {{"--engine", "openAICompatible", "--model", "qwen"},
         "/v1/chat/completions",
         "qwen",
         "Served.\n"},
        {{"--model=mistral:7b"}, "/api/generate", "mistral:7b", "I have an apple.\nThanks.\n"},
        {{"--engine=ollama"}, "/api/generate", "test-model", "I have an apple.\nThanks.\n"},
    };
    for (const Case& c : cases) {
        const Result result = polish(c.arguments, "i has a apple");
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(result.output, c.output);
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().last().path, c.path);
        EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object()["model"],
                  c.model);
    }
    // openAIModel was never stored, so an empty string here shows that the run with qwen left no
    // trace in the file.
    EXPECT_EQ(stored("engineChoice"), "ollama");
    EXPECT_EQ(stored("ollamaModel"), "test-model");
    EXPECT_EQ(stored("openAIModel"), "");
}

TEST_F(PolishCommandTest, RefusesAnEmptyDraftOrWrongArgumentsWithoutAskingTheModel) {
    struct Case {
        QStringList arguments;
        QByteArray draft;
        QString problem;
    };
    // Names are matched with their case, so Professional and Ollama are refused, and --shout=loud
    // is reported without its value. appleOnDevice and --model are each accepted options but not
    // together.
    const std::vector<Case> cases{
        {{}, " \n\t\n ", "Nothing to polish: standard input holds no text."},
        {{}, "", "Nothing to polish"},
        {{"--tone", "loud"},
         "text",
         "Unknown tone 'loud'. Choose fixGrammar, professional, friendly or concise."},
        {{"--tone", "Professional"}, "text", "Unknown tone 'Professional'. Choose"},
        {{"--tone"}, "text", "Missing value after '--tone'."},
        {{"--shout"}, "text", "Unknown option '--shout'."},
        {{"--shout=loud"}, "text", "Unknown option '--shout'."},
        {{"-x"}, "text", "Unknown option '-x'."},
        {{"now"}, "text", "Unexpected argument 'now'."},
        {{"--engine", "Ollama"},
         "text",
         "Unknown engine 'Ollama'. Choose auto, appleOnDevice, ollama or openAICompatible."},
        {{"--engine", "appleOnDevice", "--model", "x"},
         "text",
         "The on-device model has no models to choose from."},
        {{"--model"}, "text", "Missing value after '--model'."},
    };
    for (const Case& c : cases) {
        const Result result = polish(c.arguments, c.draft);
        EXPECT_EQ(result.exitCode, 2) << c.problem.toStdString();
        EXPECT_TRUE(result.errors.startsWith("quillet polish: " + c.problem))
            << result.errors.toStdString();
        EXPECT_EQ(result.output, "");
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PolishCommandTest, HelpDescribesTheCommand) {
    const Result result = polish({"--help"}, "");
    EXPECT_EQ(result.exitCode, 0);
    for (const char* part : {"Usage: quillet polish [--tone TONE] [--engine ENGINE] [--model "
                             "MODEL] [--stream]",
                             "standard input", "fixGrammar, professional, friendly or concise",
                             "auto, appleOnDevice, ollama or openAICompatible", "JSON string",
                             "Exit status", "no display"})
        EXPECT_TRUE(result.output.contains(part)) << part;
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
