#include "Engine/OllamaEngine.h"
#include "Engine/OllamaReplyReader.h"
#include "Engine/PromptBuilder.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "support/EngineOutcome.h"
#include "support/LoopbackHttpServer.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <tuple>

using namespace std::chrono_literals;
using Response = LoopbackHttpServer::Response;
using Write = LoopbackHttpServer::Write;

namespace {

// Short enough that the timeout cases take a fraction of a second, long enough that a loaded
// machine still sees the steady cases as steady.
const OllamaEngine::Timeouts shortTimeouts{300ms, 500ms};
constexpr int safetyMs = engineSafetyMs;

QByteArray line(const QByteArray& json) {
    return json + "\n";
}

TEST(OllamaEngineTimeouts, DefaultToTwoSecondsForTheProbeAndAMinuteForAGeneration) {
    EXPECT_EQ(OllamaEngine::Timeouts{}.probe, 2s);
    EXPECT_EQ(OllamaEngine::Timeouts{}.generate, 60s);
}

class OllamaEngineTest : public testing::Test {
protected:
    OllamaEngine engine(const QString& suffix = {}) const {
        return OllamaEngine(server.baseURL() + suffix, "llama3.2", shortTimeouts);
    }

    Platform::Scope scope{qtMainQueue()};
    LoopbackHttpServer server;
};

// Errors that name the server say "<server>" for its address in the tables.
const QString timedOut = "The request to the server at <server> timed out.";
const QString noText = "The model returned no text.";
const QString cutOff = OllamaReplyReader::cutOffMessage();
const QByteArray megabyte(1 << 20, 'a');

struct BodyCase {
    const char* name;
    Response response;
    QStringList elements;
    std::optional<QString> error;
};

class OllamaAnswer : public OllamaEngineTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(OllamaAnswer, BecomesSnapshotsAndOneEnd) {
    const BodyCase& c = GetParam();
    server.respondWith(c.response);
    auto stream = engine().stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);

    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_TRUE(coalescedFrom(outcome.elements, c.elements));
    EXPECT_EQ(outcome.error, withServer(c.error, server.baseURL()));
    if (c.response.ending == Response::Ending::hold) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, safetyMs))
            << "an answer left open is closed once the stream ends";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , OllamaAnswer,
    testing::Values(
        BodyCase{
            "PiecesThenDone",
            Response::chunked(200, {line(R"({"response":"Hel"})"), line(R"({"response":"lo"})"),
                                    line(R"({"response":"","done":true})")}),
            {"Hel", "Hello"},
            std::nullopt},
        BodyCase{"LeadingLineFeedGivesAnEmptySnapshotFirst",
                 Response::chunked(200, {line(R"({"response":"\n"})"), line(R"({"response":"Hi"})"),
                                         line(R"({"response":" there ","done":true})")}),
                 {"", "Hi", "Hi there"},
                 std::nullopt},
        BodyCase{"DoneStopsReadingAnOpenAnswer",
                 Response::heldOpen(200, {line(R"({"response":"A"})") + line(R"({"done":true})") +
                                              line(R"({"response":"B"})"),
                                          line(R"({"response":"C"})")}),
                 {"A"},
                 std::nullopt},
        BodyCase{"DoneLineWithoutTerminator",
                 Response::untilClose(200, {line(R"({"response":"Hel"})"),
                                            R"({"response":"lo","done":true})"}),
                 {"Hel", "Hello"},
                 std::nullopt},
        BodyCase{"EndWithoutDoneIsCutOff",
                 Response::untilClose(200, {line(R"({"response":"Hel"})"), R"({"response":"lo"})"}),
                 {"Hel", "Hello"},
                 cutOff},
        BodyCase{"ChunkedEndWithoutDoneIsCutOff",
                 Response::chunked(200, {line(R"({"response":"Hel"})"), line(R"({"done":false})")}),
                 {"Hel"},
                 cutOff},
        BodyCase{"NoResponseKeys",
                 Response::chunked(200, {line(R"({"done":false})"),
                                         line(R"({"model":"llama3.2","done":true})")}),
                 {},
                 noText},
        BodyCase{
            "OnlyWhitespace",
            Response::chunked(200, {line(R"({"response":" "})"), line(R"({"response":"\n"})"),
                                    line(R"({"done":true})")}),
            {"", ""},
            noText},
        BodyCase{"CrlfLinesSplitAndBatchedAcrossReads",
                 Response::chunked(
                     200,
                     {"{\"response\":\"Hel\"}\r\n{\"resp",
                      "onse\":\"lo\"}\r\n{\"response\":\" you\"}\r\n{\"response\":\"!\"}\r\n"},
                     30ms),
                 {"Hel", "Hello", "Hello you", "Hello you!"},
                 cutOff},
        BodyCase{"LinesThatAreNoChunksAreSkipped",
                 Response::chunked(200, {line("garbage"), line(R"({"response":5})"),
                                         line(R"({"response":"x","done":"yes"})"),
                                         line("{\"response\":\"\xff\xfe\"}"), line(R"(["ok"])"),
                                         line(R"({"error":42,"response":"y"})"), line(""),
                                         line(R"({"response":"ok","done":true})")}),
                 {"ok"},
                 std::nullopt},
        BodyCase{"OneMegabyteLineInManyReads",
                 [] {
                     const QByteArray json = line(R"({"response":")" + megabyte + R"("})") +
                                             line(R"({"done":true})");
                     QList<QByteArray> pieces;
                     for (qsizetype at = 0; at < json.size(); at += 64 * 1024)
                         pieces << json.mid(at, 64 * 1024);
                     return Response::untilClose(200, pieces);
                 }(),
                 {QString::fromLatin1(megabyte)},
                 std::nullopt},
        BodyCase{"ConnectionCutAfterText",
                 [] {
                     Response response = Response::chunked(200, {line(R"({"response":"Hel"})")});
                     response.writes.removeLast();
                     return response;
                 }(),
                 {"Hel"},
                 "The network connection was lost."},
        BodyCase{
            "ErrorLineAfterText",
            Response::heldOpen(200, {line(R"({"response":"Hel"})"), line(R"({"response":"lo"})"),
                                     line(R"({"error":"model \"llama3.2\" not found"})"),
                                     line(R"({"response":" more"})")}),
            {"Hel", "Hello"},
            R"(Ollama reported an error: "model "llama3.2" not found")"},
        BodyCase{"ErrorLineFirst",
                 Response::chunked(200, {line(R"({"error":"out of memory"})")}),
                 {},
                 R"(Ollama reported an error: "out of memory")"},
        BodyCase{"Status404",
                 Response::chunked(404, {line(R"({"response":"unread"})")}),
                 {},
                 "The local model request failed (HTTP 404)."},
        BodyCase{"OtherSuccessStatusIsNot200",
                 Response::chunked(201, {line(R"({"response":"unread"})")}),
                 {},
                 "The local model request failed (HTTP 201)."},
        BodyCase{"Status500EndsAtTheHead",
                 Response::headThenSilence(500),
                 {},
                 "The local model request failed (HTTP 500)."},
        BodyCase{"SilentServer", Response::silence(), {}, timedOut},
        BodyCase{"SilentAfterText",
                 Response::heldOpen(200, {line(R"({"response":"Hel"})")}),
                 {"Hel"},
                 timedOut},
        BodyCase{"SlowButSteadyOutlastsTheIdleTimeout",
                 // Pieces 100 ms apart, well inside the idle timeout, for twice as long as it.
                 Response::chunked(200,
                                   {line(R"({"response":"1"})"), line(R"({"response":"2"})"),
                                    line(R"({"response":"3"})"), line(R"({"response":"4"})"),
                                    line(R"({"response":"5"})"), line(R"({"response":"6"})"),
                                    line(R"({"response":"7"})"), line(R"({"response":"8"})"),
                                    line(R"({"response":"9"})"), line(R"({"done":true})")},
                                   100ms),
                 {"1", "12", "123", "1234", "12345", "123456", "1234567", "12345678", "123456789"},
                 std::nullopt},
        BodyCase{"UndecodableCompressedBody",
                 Response{{Write{{},
                                 Response::head(200, "Content-Encoding: gzip\r\n"
                                                     "Connection: close\r\n") +
                                     "not gzip"}}},
                 {},
                 "A network error occurred (Decompression failed)."},
        BodyCase{"NotHttp",
                 Response{{Write{{}, "SSH-2.0-OpenSSH_9.2\r\n"}}},
                 {},
                 "No response from Ollama. Is it running?"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

TEST_F(OllamaEngineTest, ABurstOfLinesGivesFewerSnapshotsAndTheSameText) {
    constexpr int lineCount = 20000;
    QByteArray burst;
    for (int i = 0; i < lineCount; ++i)
        burst += line(R"({"response":"word "})");
    server.respondWith(Response::untilClose(200, {burst + line(R"({"done":true})")}));
    // With the default idle timeout: a loaded machine may leave the reply unread for a while.
    auto stream = OllamaEngine(server.baseURL(), "llama3.2").stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);

    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error, std::nullopt);
    ASSERT_FALSE(outcome.elements.isEmpty());
    EXPECT_LT(outcome.elements.size(), lineCount);
    EXPECT_TRUE(growing(outcome.elements));
    EXPECT_EQ(outcome.elements.last(), QString("word ").repeated(lineCount).trimmed());
}

const QByteArray firstPiece = line(R"({"response":"Hel"})");

// Lines of 64 Ki letters each, enough of them to pass the cap on the rewrite.
QByteArray linesPastTheRewriteCap() {
    const QByteArray piece = line(R"({"response":")" + QByteArray(64 * 1024, 'x') + R"("})");
    return piece.repeated(OllamaReplyReader::longestRewrite / (64 * 1024) + 1);
}

struct CapCase {
    const char* name;
    Response response;
};

class OllamaReplyTooLong : public OllamaEngineTest, public testing::WithParamInterface<CapCase> {};

TEST_P(OllamaReplyTooLong, EndsWithTheTooLongErrorAfterTheElementsShown) {
    server.respondWith(GetParam().response);
    auto stream = engine().stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);

    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error, OllamaReplyReader::replyTooLongMessage());
    ASSERT_FALSE(outcome.elements.isEmpty());
    EXPECT_TRUE(outcome.elements.first().startsWith("Hel"));
    EXPECT_TRUE(growing(outcome.elements));
    EXPECT_LE(outcome.elements.last().size(), OllamaReplyReader::longestRewrite);
    EXPECT_FALSE(outcome.elements.last().contains(u'y')) << "nothing after the cap is read";
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, safetyMs))
        << "the connection is closed at the cap";
}

INSTANTIATE_TEST_SUITE_P(
    , OllamaReplyTooLong,
    testing::Values(
        CapCase{"Rewrite", Response::heldOpen(200, {firstPiece, linesPastTheRewriteCap(),
                                                    line(R"({"response":"y"})")})},
        CapCase{"UnfinishedLine",
                Response::heldOpen(200, {firstPiece,
                                         R"({"response":")" +
                                             QByteArray(OllamaReplyReader::longestLine, 'y')})},
        CapCase{"CompleteLine",
                Response::heldOpen(200, {firstPiece,
                                         line(R"({"response":")" +
                                              QByteArray(OllamaReplyReader::longestLine, 'y') +
                                              "\"}")})}),
    [](const testing::TestParamInfo<CapCase>& info) { return info.param.name; });

TEST_F(OllamaEngineTest, SendsOneStreamedGenerateRequest) {
    server.respondWith(Response::chunked(200, {line(R"({"response":"ok","done":true})")}));
    auto stream = engine().stream("teh draft", Tone::concise);
    ASSERT_TRUE(Outcome(*stream).waitForEnd());

    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/generate");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.keys(), (QStringList{"model", "prompt", "stream", "system"}));
    EXPECT_EQ(body["model"], "llama3.2");
    EXPECT_EQ(body["prompt"], PromptBuilder::userPrompt("teh draft"));
    EXPECT_EQ(body["system"], PromptBuilder::instructions(Tone::concise));
    EXPECT_EQ(body["stream"], true);
}

TEST_F(OllamaEngineTest, TrailingSlashIsSentAsBuilt) {
    server.respondWith(Response::chunked(200, {line(R"({"response":"ok"})")}));
    const OllamaEngine slashed = engine("/");
    ASSERT_TRUE(Outcome(*slashed.stream("draft", Tone::friendly)).waitForEnd());
    ASSERT_EQ(probe(slashed), true);

    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path, "//api/generate");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].path, "//api/tags");
}

TEST_F(OllamaEngineTest, FollowsARedirect) {
    server.respondWith([](const LoopbackHttpServer::Request& request) {
        if (request.path == "/moved")
            return Response::chunked(200, {line(R"({"response":"ok","done":true})")});
        return Response{
            {Write{{}, Response::head(307, "Location: /moved\r\nContent-Length: 0\r\n")}}};
    });
    auto stream = engine().stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.elements, QStringList{"ok"});
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(probe(engine()), true);
}

struct StopCase {
    const char* name;
    std::function<void(std::unique_ptr<EngineStream>&)> stop;
};

class OllamaConsumerStops : public OllamaEngineTest,
                            public testing::WithParamInterface<StopCase> {};

TEST_P(OllamaConsumerStops, RightAwayDeliversNothing) {
    server.respondWith(Response::chunked(200, {line(R"({"response":"Hel","done":true})")}));
    auto stopped = engine().stream("draft", Tone::fixGrammar);
    Outcome stoppedOutcome(*stopped);
    GetParam().stop(stopped);

    // A stream started alongside it runs to its end, so the stopped one had every chance to
    // deliver.
    auto alongside = engine().stream("draft", Tone::fixGrammar);
    ASSERT_TRUE(Outcome(*alongside).waitForEnd());
    EXPECT_TRUE(stoppedOutcome.elements.isEmpty());
    EXPECT_FALSE(stoppedOutcome.ended);
}

TEST_P(OllamaConsumerStops, MidAnswerClosesTheConnection) {
    server.respondWith(Response::heldOpen(200, {line(R"({"response":"Hel"})")}));
    auto stream = engine().stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.elements.isEmpty(); }, safetyMs));

    GetParam().stop(stream);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, safetyMs));
    EXPECT_EQ(outcome.elements, QStringList{"Hel"});
    EXPECT_FALSE(outcome.ended);
}

INSTANTIATE_TEST_SUITE_P(, OllamaConsumerStops,
                         testing::Values(StopCase{"Cancel", [](auto& stream) { stream->cancel(); }},
                                         StopCase{"Drop", [](auto& stream) { stream.reset(); }}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return info.param.name;
                         });

struct ProbeCase {
    const char* name;
    Response response;
    bool available;
};

class OllamaProbe : public OllamaEngineTest, public testing::WithParamInterface<ProbeCase> {};

TEST_P(OllamaProbe, AnswersTrueOnlyForStatus200) {
    server.respondWith(GetParam().response);
    EXPECT_EQ(probe(engine()), GetParam().available);
    // The network layer may send a request again on a connection that closed without an answer.
    ASSERT_FALSE(server.requests().isEmpty());
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/api/tags");
    }
}

INSTANTIATE_TEST_SUITE_P(
    , OllamaProbe,
    testing::Values(ProbeCase{"Status200", Response::untilClose(200, {R"({"models":[]})"}), true},
                    ProbeCase{"Status200WithAnEndlessBody", Response::headThenSilence(200), true},
                    ProbeCase{"Status204", Response::untilClose(204, {}), false},
                    ProbeCase{"Status500", Response::untilClose(500, {}), false},
                    ProbeCase{"SlowHead",
                              Response{{Write{2s, Response::head(200, "Connection: close\r\n")}}},
                              false},
                    ProbeCase{"NotHttp", Response{{Write{{}, "SSH-2.0-OpenSSH_9.2\r\n"}}}, false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST_F(OllamaEngineTest, ListsTheNamesOfItsTagsAndSaysWhyWhenItCannot) {
    server.respondWith(Response::untilClose(
        200,
        {R"({"models":[{"name":"llama3.2:latest","size":1},{"model":"x"},{"name":"qwen"}]})"}));
    auto listed = listedModels(engine());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->models, (QStringList{"llama3.2:latest", "qwen"}));
    EXPECT_EQ(listed->error, std::nullopt);
    EXPECT_EQ(server.requests().value(0).path, "/api/tags");

    server.respondWith(Response::untilClose(500, {}));
    listed = listedModels(engine());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->error, "The local model request failed (HTTP 500).");
    EXPECT_EQ(listedModels(OllamaEngine("", "llama3.2"))->error, "Invalid Ollama URL.");
}

struct AddressCase {
    const char* name;
    std::function<QString()> baseURL;
    QString error;
};

class OllamaUnreachable : public OllamaEngineTest,
                          public testing::WithParamInterface<AddressCase> {};

TEST_P(OllamaUnreachable, FailsTheStreamAndTheProbe) {
    const QString baseURL = GetParam().baseURL();
    const OllamaEngine unreachable(baseURL, "llama3.2", shortTimeouts);
    auto stream = unreachable.stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error, withServer(GetParam().error, baseURL));
    EXPECT_TRUE(outcome.elements.isEmpty());
    EXPECT_EQ(probe(unreachable), false);
}

const QString invalidURL = "Invalid Ollama URL.";

INSTANTIATE_TEST_SUITE_P(
    , OllamaUnreachable,
    testing::Values(
        AddressCase{"Empty", [] { return QString(); }, invalidURL},
        AddressCase{"NoScheme", [] { return QString("127.0.0.1:11434"); }, invalidURL},
        AddressCase{"NoHost", [] { return QString("http://"); }, invalidURL},
        AddressCase{"SpaceInHost", [] { return QString("http://local host:11434"); }, invalidURL},
        AddressCase{"UnclosedIPv6", [] { return QString("http://[::1:11434"); }, invalidURL},
        AddressCase{"NotAnHttpScheme", [] { return QString("ftp://127.0.0.1:11434"); },
                    "No response from Ollama. Is it running?"},
        AddressCase{"RefusedPort", refusedBaseURL, "Could not connect to the server at <server>."}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

} // namespace
