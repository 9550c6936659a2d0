/*
 * Runs OpenAICompatibleEngine against a scripted HTTP server on loopback and checks both
 * directions: what the engine makes of the answers and what it sends. A typical test scripts the
 * answer, starts a stream, a probe or a model listing, waits for the result and then inspects the
 * requests the server recorded. Streams are judged by the snapshots an Outcome gathers and by the
 * error, or lack of one, at their end. The answer has to be scripted before the request starts,
 * and a stream has to outlive the Outcome that reads it.
 */
#include "Engine/OpenAICompatibleEngine.h"
#include "Engine/PromptBuilder.h"
#include "Engine/StreamedReplyReader.h"
#include "Platform/Platform.h"
#include "support/EngineOutcome.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <charconv>
#include <iterator>

using namespace std::chrono_literals;
using Response = LoopbackHttpServer::Response;
using Write = LoopbackHttpServer::Write;

namespace {

// Short, so that the rows with a silent server end quickly; the 2 s delay of the SlowHead row has
// to stay above both values.
const OpenAICompatibleEngine::Timeouts shortTimeouts{300ms, 500ms};

// One server-sent event carrying `json`.
QByteArray event(const QByteArray& json) {
    // The blank line is what ends an event. The EndWithoutDone row strips it from its last event
    // to check that a closing connection delivers that text too.
    return "data: " + json + "\n\n";
}

// The text is pasted into the JSON as it stands, so the caller has to escape it: piece("\\n") puts
// a backslash and an n on the wire, which the JSON parser turns into a line feed.
QByteArray piece(const QByteArray& text) {
    return event(
        R"({"id":"c1","object":"chat.completion.chunk","choices":[{"index":0,"delta":{"content":")" +
        text + R"("},"finish_reason":null}]})");
}

// Ends the reply by itself, whether or not the connection stays open; what follows it must not be
// read.
const QByteArray done = "data: [DONE]\n\n";

// Written into one buffer: the case tables that hold a list of ten thousand are built in every
// process of these tests, and through QJsonObject that took four seconds under the sanitizers.
QByteArray modelList(int count) {
    QByteArray list(R"({"object":"list","data":[)");
    // An entry takes at most 33 bytes plus its digits, so 40 bytes suffice for numbers of up to
    // seven digits, and the last 2 are for the closing brackets. With 10000 entries the longest is
    // 37 bytes, so the buffer does not grow while it is filled.
    list.reserve(list.size() + count * 40 + 2);
    for (int i = 0; i < count; ++i) {
        char digits[12];
        // std::to_chars writes no terminating zero, so the length comes from the returned end
        // pointer and is passed to append(). Twelve characters are enough for a 32-bit int.
        const qsizetype length = std::to_chars(digits, std::end(digits), i).ptr - digits;
        list.append(i ? R"(,{"id":"model-)" : R"({"id":"model-)")
            .append(digits, length)
            .append(R"(","object":"model"})");
    }
    return list.append("]}");
}

// Gives each test its own server, so recorded requests and counts of closed connections start from
// zero and do not leak between tests.
class OpenAICompatibleEngineTest : public testing::Test {
protected:
    // Tests call stream() on the temporary returned here and read the stream after that temporary
    // is gone, so a stream must not depend on its engine staying alive.
    OpenAICompatibleEngine engine(const QString& model = "qwen", const QString& key = {}) const {
        return OpenAICompatibleEngine(server.baseURL(), model, key, shortTimeouts);
    }

    // Declared before the server, so it is set up first and torn down last, and is in place for
    // the server's whole lifetime.
    Platform::Scope scope{qtMainQueue()};
    LoopbackHttpServer server;
};

TEST(OpenAICompatibleEngineDefaults, TalkToLlamaServerWithOllamasTimeouts) {
    EXPECT_EQ(OpenAICompatibleEngine::defaultBaseURL(), "http://127.0.0.1:8080");
    // The defaults are checked on a fresh Timeouts because the fixture replaces both with short
    // ones, so no other test here would notice a change to them.
    EXPECT_EQ(OpenAICompatibleEngine::Timeouts{}.probe, 2s);
    EXPECT_EQ(OpenAICompatibleEngine::Timeouts{}.generate, 60s);
    EXPECT_EQ(OpenAICompatibleEngine("http://x", "m").displayName(), "OpenAI-compatible server");
}

const QString noText = "The model returned no text.";
const QString keyRefused = "The server refused the API key.";
// Contains the default model name of the fixture's engine(), so the two have to change together.
const QString qwenMissing = "The model qwen is not on the server.";

struct BodyCase {
    const char* name;
    Response response;
    // Each entry is the whole text so far and not the newest piece: "Hel" followed by "lo" is
    // listed as "Hel", "Hello".
    QStringList elements;
    // May contain the marker <server>. The table cannot know the address of a server that is
    // created per test, so the test fills it in through withServer().
    std::optional<QString> error;
};

class OpenAIAnswer : public OpenAICompatibleEngineTest,
                     public testing::WithParamInterface<BodyCase> {};

TEST_P(OpenAIAnswer, BecomesSnapshotsAndOneEnd) {
    const BodyCase& c = GetParam();
    server.respondWith(c.response);
    auto stream = engine().stream("draft", Tone::fixGrammar);
    // Holds on to the stream, so it is declared after it and destroyed before it.
    Outcome outcome(*stream);

    ASSERT_TRUE(outcome.waitForEnd());
    // Plain equality would depend on timing, since pieces that arrive close together may be merged
    // into fewer snapshots, as the flood test below requires.
    EXPECT_TRUE(coalescedFrom(outcome.elements, c.elements))
        << outcome.elements.join('|').toStdString();
    EXPECT_EQ(outcome.error, withServer(c.error, server.baseURL()));
    // A held answer is not finished by the server, so the close seen here has to come from the
    // engine.
    if (c.response.ending == Response::Ending::hold) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; },
                                    engineSafetyMs))
            << "an answer left open is closed once the stream ends";
    }
}

// The role and finish_reason events of PiecesThenDone carry no content and add no snapshot.
// OnlyWhitespace yields empty snapshots because the text is trimmed, and then an error, as nothing
// is left. In SplitAnywhere the space before "au" survives, being inside the text by then.
// DoneStopsReadingAnOpenAnswer puts "B" in the same write as the marker, so it checks bytes
// already received as well as later ones. Malformed events are skipped, but an error object ends
// the stream and keeps the text already delivered.
INSTANTIATE_TEST_SUITE_P(
    , OpenAIAnswer,
    testing::Values(
        BodyCase{"PiecesThenDone",
                 Response::chunked(
                     200, {event(R"({"choices":[{"delta":{"role":"assistant"}}]})"), piece("Hel"),
                           piece("lo"),
                           event(R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"), done}),
                 {"Hel", "Hello"},
                 std::nullopt},
        BodyCase{"SplitAnywhere",
                 // Cut inside the field name, between CR and LF, inside a two-byte letter and
                 // inside the closing marker.
                 Response::chunked(200,
                                   {"da", "ta: {\"choices\":[{\"delta\":{\"content\":\"Caf\xc3",
                                    "\xa9\"}}]}\r",
                                    "\n\r\ndata:{\"choices\":[{\"delta\":{\"content\":\" au "
                                    "lait\"}}]}\r\n\r\ndata: [DO",
                                    "NE]\r\n\r\n"},
                                   20ms),
                 {QString::fromUtf8("Caf\xc3\xa9"), QString::fromUtf8("Caf\xc3\xa9 au lait")},
                 std::nullopt},
        BodyCase{"DoneStopsReadingAnOpenAnswer",
                 Response::heldOpen(200, {piece("A") + done + piece("B"), piece("C")}),
                 {"A"},
                 std::nullopt},
        BodyCase{
            "CommentsKeepAlivesAndOtherFieldsAreSkipped",
            Response::chunked(200, {": keep-alive\n\n", "event: message\nid: 7\nretry: 100\n",
                                    "data: not json\n\n", event(R"(["x"])"),
                                    event(R"({"choices":[{"delta":{"content":5}}]})"),
                                    event(R"({"choices":"x"})"), "data:\n\n", piece("ok"), done}),
            {"ok"},
            std::nullopt},
        BodyCase{"EndWithoutDone",
                 Response::untilClose(200, {piece("Hel"), "data: " + piece("lo").mid(6).trimmed()}),
                 {"Hel", "Hello"},
                 std::nullopt},
        BodyCase{"OnlyWhitespace",
                 Response::chunked(200, {piece(" "), piece("\\n"), done}),
                 {"", ""},
                 noText},
        BodyCase{"ErrorObjectAfterText",
                 Response::heldOpen(
                     200, {piece("Hel"),
                           event(R"({"error":{"message":"overloaded","type":"server_error"}})"),
                           piece(" more")}),
                 {"Hel"},
                 R"(The server at <server> reported an error: "overloaded")"},
        BodyCase{"ErrorNamingTheModel",
                 Response::chunked(200, {event(R"({"error":"model 'qwen' not found"})")}),
                 {},
                 qwenMissing},
        BodyCase{
            "Status401", Response::untilClose(401, {R"({"error":"bad key"})"}), {}, keyRefused},
        BodyCase{"Status403", Response::untilClose(403, {}), {}, keyRefused},
        BodyCase{"Status404",
                 Response::untilClose(404, {R"({"error":{"message":"no"}})"}),
                 {},
                 qwenMissing},
        BodyCase{"Status500EndsAtTheHead",
                 Response::headThenSilence(500),
                 {},
                 "The local model request failed (HTTP 500)."},
        BodyCase{"ConnectionCutAfterText",
                 [] {
                     Response response = Response::chunked(200, {piece("Hel")});
                     // Without its last write the chunked body is never completed, so the close
                     // counts as a lost connection. In EndWithoutDone the body has no announced
                     // end, and the same close finishes it normally.
                     response.writes.removeLast();
                     return response;
                 }(),
                 {"Hel"},
                 "The network connection was lost."},
        BodyCase{"SilentServer",
                 Response::silence(),
                 {},
                 "The request to the server at <server> timed out."},
        BodyCase{"NotHttp",
                 Response{{Write{{}, "SSH-2.0-OpenSSH_9.2\r\n"}}},
                 {},
                 "No response from the server at <server>. Is it running?"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

// All 20000 events go out in a single write, so they arrive much faster than a consumer needs
// updates. Merging may drop intermediate snapshots but no text: each must extend the one before,
// and the last must be complete.
TEST_F(OpenAICompatibleEngineTest, AFloodOfEventsGivesFewerSnapshotsAndTheSameText) {
    constexpr int eventCount = 20000;
    server.respondWith(Response::untilClose(200, {piece("word ").repeated(eventCount) + done}));
    auto stream = engine().stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);

    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error, std::nullopt);
    ASSERT_FALSE(outcome.elements.isEmpty());
    EXPECT_LT(outcome.elements.size(), eventCount);
    EXPECT_TRUE(growing(outcome.elements));
    // Trimming removes the space after the last word, so 100000 characters sent become 99999.
    EXPECT_EQ(outcome.elements.last(), QString("word ").repeated(eventCount).trimmed());
}

struct CapCase {
    const char* name;
    // Bytes written between the pieces "Hel" and "y"; they have to exceed one of the reader's
    // limits on their own.
    QByteArray flood;
};

class OpenAIFloodPastTheCap : public OpenAICompatibleEngineTest,
                              public testing::WithParamInterface<CapCase> {};

// Checks that a limit ends the stream with an error while the text gathered before it is kept. The
// answer is held open, so the engine has to close the connection itself instead of waiting for the
// server.
TEST_P(OpenAIFloodPastTheCap, EndsWithTheTooLongErrorAndClosesTheConnection) {
    server.respondWith(Response::heldOpen(200, {piece("Hel"), GetParam().flood, piece("y")}));
    auto stream = engine().stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);

    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error,
              withServer("The reply from the server at <server> was too long.", server.baseURL()));
    ASSERT_FALSE(outcome.elements.isEmpty());
    // Tests the beginning only, since the first snapshot may already include part of the flood.
    EXPECT_TRUE(outcome.elements.first().startsWith("Hel"));
    EXPECT_LE(outcome.elements.last().size(), StreamedReplyReader::longestRewrite);
    // Neither "Hel" nor the floods contain a "y", so finding one would mean that the piece after
    // the flood was read.
    EXPECT_FALSE(outcome.elements.last().contains(u'y')) << "nothing after the cap is read";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, engineSafetyMs));
}

// The division rounds down, so the added piece always takes Rewrite past the limit: a limit of
// 100000 would give two pieces, or 131072 characters. EndlessLine has no line break, and its
// "data: " prefix puts it 6 bytes over the longest line; it would never form a complete event, so
// the limit has to apply while the line is still being gathered.
INSTANTIATE_TEST_SUITE_P(
    , OpenAIFloodPastTheCap,
    testing::Values(
        CapCase{"Rewrite", piece(QByteArray(64 * 1024, 'x'))
                               .repeated(StreamedReplyReader::longestRewrite / (64 * 1024) + 1)},
        CapCase{"EndlessLine", "data: " + QByteArray(StreamedReplyReader::longestLine, 'z')}),
    [](const testing::TestParamInfo<CapCase>& info) { return info.param.name; });

TEST_F(OpenAICompatibleEngineTest, SendsOneStreamedChatCompletionWithoutAKey) {
    server.respondWith(Response::chunked(200, {piece("ok"), done}));
    auto stream = engine().stream("teh draft", Tone::concise);
    // The Outcome is a temporary and is gone after this line, while the stream lives on to the end
    // of the test.
    ASSERT_TRUE(Outcome(*stream).waitForEnd());

    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    // Without a key the header has to be left out altogether, not sent with an empty token.
    EXPECT_FALSE(request.headers.contains("authorization"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also makes the test fail if the engine starts to send a further field.
    EXPECT_EQ(body.keys(), (QStringList{"messages", "model", "stream"}));
    EXPECT_EQ(body["model"], "qwen");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["messages"],
              (QJsonArray{QJsonObject{{"role", "system"},
                                      {"content", PromptBuilder::instructions(Tone::concise)}},
                          QJsonObject{{"role", "user"},
                                      {"content", PromptBuilder::userPrompt("teh draft")}}}));
}

TEST_F(OpenAICompatibleEngineTest, SendsTheKeyAsABearerTokenWithEveryRequest) {
    // The answer is chosen by path because the stream, the probe and the listing all go to the
    // same server.
    server.respondWith([](const LoopbackHttpServer::Request& request) {
        if (request.path == "/v1/models")
            return Response::untilClose(200, {modelList(1)});
        return Response::chunked(200, {piece("ok"), done});
    });
    // The surrounding space and line feed have to be trimmed off before the key goes into a
    // header, where a line feed would end the header line.
    const auto keyed = engine("qwen", " sk-test\n");
    // The temporary stream lives until the end of the full expression, so it is still there while
    // waitForEnd() runs.
    ASSERT_TRUE(Outcome(*keyed.stream("draft", Tone::friendly)).waitForEnd());
    ASSERT_EQ(probe(keyed), true);
    ASSERT_TRUE(listedModels(keyed).has_value());

    // One request each for the stream, the probe and the listing; a lower count would let the loop
    // below pass without covering all three.
    ASSERT_EQ(server.requests().size(), 3);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-test")
            << request.path.toStdString();
}

// Status 307 asks the client to repeat the same method and body at the new address, so following
// it would hand over the draft as well as the key. The second server answers with usable text, so
// a followed redirect would show up as a snapshot, and its empty request log shows that it was not
// contacted at all, with or without the key.
TEST_F(OpenAICompatibleEngineTest, NeverTakesTheKeyAlongARedirectToAnotherAddress) {
    LoopbackHttpServer elsewhere;
    elsewhere.respondWith(Response::chunked(200, {piece("stolen"), done}));
    server.respondWith(Response{
        {Write{{},
               Response::head(307, "Location: " + elsewhere.baseURL().toUtf8() +
                                       "/v1/chat/completions\r\nContent-Length: 0\r\n")}}});
    auto stream = engine("qwen", "sk-test").stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_TRUE(outcome.elements.isEmpty());
    EXPECT_TRUE(outcome.error.has_value());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(OpenAICompatibleEngineTest, WarnsOnceOfAKeySentInTheClearToAnotherMachine) {
    // In place before the engines are built, so it captures what they log during construction as
    // well as during a probe.
    LogCapture log;
    const auto keyed = [](const QString& address, const QString& key) {
        return OpenAICompatibleEngine(address, "qwen", key, shortTimeouts);
    };
    // Addresses of the documentation range, which nothing answers.
    for (int i = 0; i < 2; ++i)
        probe(keyed("http://192.0.2.7:8080", "sk-secret"));
    // From here on each probe lacks one condition for the warning: this one is encrypted, the next
    // has no key and the last two stay on this machine.
    probe(keyed("https://192.0.2.7:8443", "sk-secret"));
    // Uses a different address from the one already warned about, so that suppressing repeats for
    // that address could not hide a wrong warning here.
    probe(keyed("http://192.0.2.8:8080", {}));
    probe(keyed(server.baseURL(), "sk-secret"));
    probe(keyed("http://localhost:1", "sk-secret"));

    std::vector<QString> warnings;
    for (const LoggedLine& line : log.lines()) {
        // Applies to lines of all levels, not just warnings: the key must not reach the log in any
        // form of message.
        EXPECT_FALSE(line.message.contains("sk-secret"));
        if (line.level == QtWarningMsg)
            warnings.push_back(line.message);
    }
    // The two identical probes above account for this single warning. The ASSERT also guards
    // front() below.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains("192.0.2.7:8080")) << warnings.front().toStdString();
}

// An empty model name makes the stream send two requests in order: it fetches the model list, then
// puts the first id, "first", into the chat request. The caller sees one ordinary stream without
// an error.
TEST_F(OpenAICompatibleEngineTest, WithoutAModelAsksForTheServersFirst) {
    server.respondWith([](const LoopbackHttpServer::Request& request) {
        if (request.path == "/v1/models")
            return Response::untilClose(200, {R"({"data":[{"id":"first"},{"id":"second"}]})"});
        return Response::chunked(200, {piece("ok"), done});
    });
    auto stream = engine("").stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error, std::nullopt);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path, "/v1/models");
    EXPECT_EQ(QJsonDocument::fromJson(server.requests()[1].body).object()["model"], "first");
}

TEST_F(OpenAICompatibleEngineTest, WithoutAModelFailsWhenTheServerListsNone) {
    server.respondWith(Response::untilClose(200, {R"({"data":[]})"}));
    auto stream = engine("").stream("draft", Tone::fixGrammar);
    Outcome outcome(*stream);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error,
              withServer("The server at <server> lists no models.", server.baseURL()));
    // The count stays at the lookup: with no model to name, the chat request is not sent.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(OpenAICompatibleEngineTest, AStreamDroppedWhileTheModelIsLookedUpSendsNothing) {
    server.respondWith(Response::silence());
    auto stream = engine("").stream("draft", Tone::fixGrammar);
    // Waits until the lookup has reached the server, which never answers it, so the stream is
    // dropped while that request is pending and not before it was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, engineSafetyMs));
    stream.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, engineSafetyMs));
    // Destroying the stream has to cancel the chat request that would have followed, as well as
    // close the lookup's connection.
    EXPECT_EQ(server.requests().size(), 1);
}

struct ListCase {
    const char* name;
    Response response;
    // Holds a list and an error side by side; the failing rows expect an empty list together with
    // a message.
    ListedModels expected;
};

class OpenAIModelList : public OpenAICompatibleEngineTest,
                        public testing::WithParamInterface<ListCase> {};

TEST_P(OpenAIModelList, ListsAtMostFiveHundredOrSaysWhyNot) {
    server.respondWith(GetParam().response);
    const auto listed = listedModels(engine());
    // Has a value in the failing rows too, even after a timeout, because a failure is reported in
    // the error member.
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->models, GetParam().expected.models);
    EXPECT_EQ(listed->error, withServer(GetParam().expected.error, server.baseURL()));
    // value(0) gives a default request if none was recorded, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(server.requests().value(0).path, "/v1/models");
}

// Has to produce the same names as modelList(), counting from 0, because the TenThousand row
// compares the two: 10000 entries sent, model-0 to model-499 expected.
QStringList modelNames(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("model-%1").arg(i);
    return names;
}

// An entry without an id is skipped and does not spoil the list. PastOneMebibyte sends 2097152
// spaces after a valid beginning and stays open, so the engine has to give up by size and not at
// the end of the body. NoList shows that a list under another key than "data" is an error. A 404
// gives the general message here, whereas for a chat request it means that the model is missing.
INSTANTIATE_TEST_SUITE_P(
    , OpenAIModelList,
    testing::Values(ListCase{"Two",
                             Response::untilClose(
                                 200, {R"({"data":[{"id":"a"},{"name":"no id"},{"id":"b"}]})"}),
                             {{"a", "b"}, std::nullopt}},
                    ListCase{"TenThousand",
                             Response::chunked(200, {modelList(10000)}),
                             {modelNames(500), std::nullopt}},
                    ListCase{"PastOneMebibyte",
                             Response::heldOpen(200, {R"({"data":[)", QByteArray(2 << 20, ' ')}),
                             {{}, "The list of models from the server at <server> is too long."}},
                    ListCase{"NoList",
                             Response::untilClose(200, {R"({"models":[]})"}),
                             {{}, "The server at <server> sent no list of models."}},
                    ListCase{"Status401", Response::untilClose(401, {}), {{}, keyRefused}},
                    ListCase{"Status404",
                             Response::untilClose(404, {}),
                             {{}, "The local model request failed (HTTP 404)."}},
                    ListCase{"Slow",
                             Response::silence(),
                             {{}, "The request to the server at <server> timed out."}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

struct ProbeCase {
    const char* name;
    Response response;
    // A plain yes or no: unlike a stream or a listing, a probe does not say why it failed.
    bool available;
};

class OpenAIProbe : public OpenAICompatibleEngineTest,
                    public testing::WithParamInterface<ProbeCase> {};

TEST_P(OpenAIProbe, AnswersTrueOnlyForStatus200OfTheModelsPath) {
    server.respondWith(GetParam().response);
    EXPECT_EQ(probe(engine()), GetParam().available);
    // Guards front() below, and shows that a false result came from the answer and not from a
    // request that was never sent.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().front().method, "GET");
    EXPECT_EQ(server.requests().front().path, "/v1/models");
}

// With 401 the server is running but still counts as unavailable. SlowHead would answer 200, but
// after 2 s, which is beyond the short timeouts, so the late success must not count.
INSTANTIATE_TEST_SUITE_P(
    , OpenAIProbe,
    testing::Values(ProbeCase{"Status200", Response::untilClose(200, {modelList(1)}), true},
                    ProbeCase{"Status401", Response::untilClose(401, {}), false},
                    ProbeCase{"SlowHead",
                              Response{{Write{2s, Response::head(200, "Connection: close\r\n")}}},
                              false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// Constructing an engine with a bad address succeeds; the error appears with each request. A
// stream is returned even then and reports the error as its end, so callers handle it in the same
// way as a failure in mid-reply. The first address is invalid because it lacks a scheme, while the
// second is well formed but refuses the connection.
TEST_F(OpenAICompatibleEngineTest, AnInvalidOrUnreachableAddressFailsEveryRequest) {
    for (const auto& [address, error] : std::vector<std::pair<QString, QString>>{
             {"127.0.0.1:8080", "Invalid server URL."},
             {refusedBaseURL(), "Could not connect to the server at <server>."}}) {
        const OpenAICompatibleEngine unreachable(address, "qwen", {}, shortTimeouts);
        auto stream = unreachable.stream("draft", Tone::fixGrammar);
        Outcome outcome(*stream);
        ASSERT_TRUE(outcome.waitForEnd());
        EXPECT_EQ(outcome.error, withServer(error, address));
        EXPECT_EQ(probe(unreachable), false);
        EXPECT_EQ(listedModels(unreachable)->error, withServer(error, address));
    }
}

} // namespace
