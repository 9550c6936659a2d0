/*
 * Checks first how version strings are split and ordered, by calling the functions directly, and
 * then runs whole update checks over HTTP against a server on loopback. Tables of cases feed the
 * parameterized tests, and each case's name becomes part of its test name. The server tests share
 * a fixture that sets the application version, installs a Qt main queue and owns the server. A
 * test scripts the server's reply first and then starts a check, which turns the event loop until
 * the callback has delivered a result. The application version is global to the process, so tests
 * that change it put it back.
 */
#include "Updates/UpdateChecker.h"

#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Platform.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

#include <limits>

using namespace std::chrono_literals;
using Response = LoopbackHttpServer::Response;
using Request = LoopbackHttpServer::Request;
using Write = LoopbackHttpServer::Write;
using UpdateChecker::Result;

namespace UpdateChecker {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Result. It spells out every field, which makes a failed comparison readable.
void PrintTo(const Result& result, std::ostream* out) {
    // Indexed by the integer value of the kind, so the order here must follow the enumeration, and
    // a new kind needs an entry to keep the index inside the array.
    const char* kinds[] = {"upToDate", "updateAvailable", "failed"};
    *out << kinds[int(result.kind)] << "(current " << result.current.toStdString() << ", latest "
         << result.latest.toStdString() << ", url " << result.downloadURL.toString().toStdString()
         << ", notes " << (result.notes ? "\"" + result.notes->toStdString() + "\"" : "none")
         << ", message " << result.message.toStdString() << ")";
}

} // namespace UpdateChecker

namespace {

// ---- Reading and comparing versions

struct ComponentsCase {
    // GoogleTest accepts only letters, digits and underscores here, and the name must be unique
    // within its table.
    const char* name;
    QString version;
    // Digits as text, without leading zeros. Zero is therefore the empty string: "01.002.000"
    // reads as "1", "2" and "".
    QStringList components;
};

class VersionComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(VersionComponents, ReadAsNumbersBetweenFullStops) {
    EXPECT_EQ(UpdateChecker::components(GetParam().version), GetParam().components);
}

// A 9 followed by 10,000 zeros, which no built-in integer type can hold.
const QString thousandsOfDigits = "9" + QString(10000, u'0');

// An empty part vanishes, but a part without usable digits keeps its place as zero: "1..2" gives
// two components, "1.b.2" three. Letters are dropped before leading zeros, so the "0b3" of "2.0b3"
// becomes "03" and then "3". A numeral from outside ASCII, or a digit carrying a combining mark,
// turns its whole part into zero. A full stop carrying a combining mark does not separate, so the
// digits on both sides join into "12"; the escape takes exactly four hex digits, which leaves the
// final 2 as a character of its own.
INSTANTIATE_TEST_SUITE_P(
    , VersionComponents,
    testing::Values(
        ComponentsCase{"dotted", "1.4.2", {"1", "4", "2"}},
        ComponentsCase{"lettersInsideAPartAreDropped", "2.0b3", {"2", "3"}},
        ComponentsCase{"suffixAfterADash", "1-beta", {"1"}},
        ComponentsCase{"doubledFullStop", "1..2", {"1", "2"}},
        ComponentsCase{"leadingAndTrailingFullStops", ".1.", {"1"}},
        ComponentsCase{"partWithoutDigitsIsZero", "1.b.2", {"1", "", "2"}},
        ComponentsCase{"leadingZeros", "01.002.000", {"1", "2", ""}},
        ComponentsCase{"empty", "", {}},
        ComponentsCase{"arabicIndicDigitsAreZero", QStringLiteral(u"\u0661.\u0662"), {"", ""}},
        ComponentsCase{"asciiBesideAnotherScriptsDigitIsZero", QStringLiteral(u"1\u0663"), {""}},
        ComponentsCase{"fractionIsNumericButNoInteger", QStringLiteral(u"3.\u00BD"), {"3", ""}},
        ComponentsCase{"digitWithCombiningMarkIsNoDigit", QStringLiteral(u"1\u0301.2"), {"", "2"}},
        ComponentsCase{
            "fullStopWithCombiningMarkIsNoSeparator", QStringLiteral(u"1.\u03012"), {"12"}},
        ComponentsCase{
            "beyondSigned64BitIsKept", "1.9223372036854775808", {"1", "9223372036854775808"}},
        ComponentsCase{"tenThousandDigits", thousandsOfDigits + ".5", {thousandsOfDigits, "5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One ordered pair. The relation is strict, so equal versions expect false.
struct NewerCase {
    const char* name;
    QString a;
    QString b;
    bool newer;
};

class VersionOrder : public testing::TestWithParam<NewerCase> {};

TEST_P(VersionOrder, ComparesComponentByComponent) {
    const NewerCase& c = GetParam();
    EXPECT_EQ(UpdateChecker::isNewer(c.a, c.b), c.newer)
        << qPrintable(c.a) << " against " << qPrintable(c.b);
}

// Without leading zeros, a component with more digits is the larger, and digits decide only at
// equal length: "100" beats "99", and "1.0099" loses to "1.100" because "0099" counts as "99". A
// missing component counts as zero, so "1.2" and "1.2.0" are equal. The values around
// 9223372036854775807, the largest signed 64-bit integer, would go wrong if components were
// converted to that type.
INSTANTIATE_TEST_SUITE_P(
    , VersionOrder,
    testing::Values(NewerCase{"tenAfterNine", "1.10", "1.9", true},
                    NewerCase{"nineBeforeTen", "1.9", "1.10", false},
                    NewerCase{"trailingZeroIsEqual", "1.0", "1", false},
                    NewerCase{"missingZeroIsEqual", "1.2", "1.2.0", false},
                    NewerCase{"longerButSmaller", "2", "1.9.9", true},
                    NewerCase{"extraComponent", "1.2.1", "1.2", true},
                    NewerCase{"downgrade", "1.3.9", "1.4", false},
                    NewerCase{"same", "1.4.2", "1.4.2", false},
                    NewerCase{"betaLettersIgnored", "2.0b3", "2.3", false},
                    NewerCase{"betaAgainstLowerPatch", "2.0b3", "2.2", true},
                    NewerCase{"anythingPositiveBeatsNoVersion", "0.0.1", "0", true},
                    NewerCase{"nonAsciiDigitsAreNotNewer", QStringLiteral(u"\u0662"), "1", false},
                    NewerCase{"largestBeatsOneLess", "9223372036854775807", "9223372036854775806",
                              true},
                    NewerCase{"twentyDigitsBeat64Bits", "1.10000000000000000000",
                              "1.9223372036854775807", true},
                    NewerCase{"moreDigitsAreMore", "1.100", "1.99", true},
                    NewerCase{"leadingZerosDoNotCount", "1.0099", "1.100", false},
                    NewerCase{"sameLengthByDigits", "1.54", "1.45", true},
                    NewerCase{"tenThousandDigitsBeatARelease", thousandsOfDigits, "1.4.2", true},
                    NewerCase{"aReleaseIsNotNewerThanThem", "1.4.2", thousandsOfDigits, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the named constants and the defaults of Limits separately, so that neither can change
// without the other being noticed.
TEST(UpdateCheckerLimits, AreFifteenSecondsIdleAndThirtyForTheWholeCheck) {
    EXPECT_EQ(UpdateChecker::idleTimeout, 15s);
    EXPECT_EQ(UpdateChecker::deadline, 30s);
    EXPECT_EQ(UpdateChecker::Limits{}.idle, 15s);
    EXPECT_EQ(UpdateChecker::Limits{}.whole, 30s);
}

// An empty application version must read as "0", which leaves something to compare against. The
// EXPECT macros do not return on failure, so the last line still restores the saved version.
TEST(UpdateCheckerVersion, IsTheApplicationsOrZero) {
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("1.4.2");
    EXPECT_EQ(UpdateChecker::currentVersion(), "1.4.2");
    QCoreApplication::setApplicationVersion("");
    EXPECT_EQ(UpdateChecker::currentVersion(), "0");
    QCoreApplication::setApplicationVersion(saved);
}

// ---- The check against an update server on loopback

// A loaded machine running the sanitized build may be slow; only a hung test waits this long.
constexpr int safetyMs = 120000;
const QString running = "1.4.2";
const QString unexpected = "The update server returned an unexpected response.";
const QString malformed = "The update information was malformed.";
// Must match the address written into manifest(), since the expected results compare against it.
const QUrl download("https://quillet.app/download/quillet_1.5.deb");

PlatformServices qtMainQueue() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    return services;
}

Response json(int status, const QByteArray& body) {
    return Response::untilClose(status, {body});
}

// The notes argument is raw JSON text spliced in behind the url, so it has to bring its own
// leading comma and may hold other keys too. Passing ,"notes":7 yields an object whose notes value
// is a number. Nothing is escaped.
Response manifest(const QByteArray& version, const QByteArray& notes = {}) {
    return json(200, R"({"version":")" + version +
                         R"(","url":"https://quillet.app/download/quillet_1.5.deb")" + notes + "}");
}

class UpdateCheckerTest : public testing::Test {
protected:
    // The member initializers run before this body, so savedVersion already holds the earlier
    // version when it is replaced here.
    UpdateCheckerTest() { QCoreApplication::setApplicationVersion(running); }
    ~UpdateCheckerTest() override { QCoreApplication::setApplicationVersion(savedVersion); }

    // The idle limit defaults to 300 ms so that the case with a silent server ends quickly, while
    // the whole check keeps 30 s. Waiting with qWaitFor processes events, which lets the callback
    // run while this function is still on the stack and its captured local is alive.
    std::optional<Result> check(const QUrl& address, UpdateChecker::Limits limits = {300ms, 30s}) {
        std::optional<Result> result;
        UpdateChecker::check([&](const Result& answer) { result = answer; }, address, limits);
        // No answer in time stays empty, which fails the caller's comparison.
        std::ignore = QTest::qWaitFor([&] { return result.has_value(); }, safetyMs);
        return result;
    }
    QUrl address() const { return QUrl(server.baseURL() + "/appcast.json"); }
    std::optional<Result> check() { return check(address()); }

    const QString savedVersion = QCoreApplication::applicationVersion();
    // Declared before the server and so destroyed after it, as members go in reverse order.
    Platform::Scope scope{qtMainQueue()};
    LoopbackHttpServer server;
};

struct CheckCase {
    const char* name;
    // Receives the request, so that one case can answer differently by path, as the redirect does.
    std::function<Response(const Request&)> respond;
    Result result; // "<server>" in a message stands for the server's host and port
};

// The lambda keeps its own copy of the response and can hand it out for any number of requests.
std::function<Response(const Request&)> always(Response response) {
    return [response](const Request&) { return response; };
}

// Without this, GoogleTest would print the parameter as raw bytes, since the struct has no other
// printer.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UpdateCheck : public UpdateCheckerTest, public testing::WithParamInterface<CheckCase> {};

// The server's port is known only at run time, so the placeholder in the expected message is
// filled in here. Messages without it stay as they are.
TEST_P(UpdateCheck, GivesOneResult) {
    server.respondWith(GetParam().respond);
    Result expected = GetParam().result;
    expected.message.replace("<server>", QUrl(server.baseURL()).authority());
    EXPECT_EQ(check(), expected);
}

// One block fills the limit exactly, so the replies send two to pass it.
const QByteArray endless(UpdateChecker::maximumManifestBytes, ' ');

// The status is judged before the body: a 404 fails even with a usable manifest. The url is judged
// before the version comparison, so a file address fails even when the offered 1.0 is older than
// 1.4.2. Notes that are null count as absent, while an empty string is kept as notes. The cut body
// promises 100 bytes and delivers 11, which must be reported as a lost connection and not as bad
// JSON. The javascript case needs the raw string delimiter j because its text contains a
// parenthesis followed by a quote.
INSTANTIATE_TEST_SUITE_P(
    , UpdateCheck,
    testing::Values(
        CheckCase{"newerVersion", always(manifest("1.5", R"(,"notes":"Faster.")")),
                  Result::updateAvailable("1.5", running, download, "Faster.")},
        CheckCase{"sameVersion", always(manifest("1.4.2")), Result::upToDate(running)},
        CheckCase{"sameUpToTrailingZeros", always(manifest("1.4.2.0")), Result::upToDate(running)},
        CheckCase{"lowerVersion", always(manifest("1.3.9")), Result::upToDate(running)},
        CheckCase{"otherKeysIgnored", always(manifest("1.5", R"(,"size":12,"sha":null)")),
                  Result::updateAvailable("1.5", running, download, std::nullopt)},
        CheckCase{"notesNull", always(manifest("1.5", R"(,"notes":null)")),
                  Result::updateAvailable("1.5", running, download, std::nullopt)},
        CheckCase{"notesEmpty", always(manifest("1.5", R"(,"notes":"")")),
                  Result::updateAvailable("1.5", running, download, "")},
        CheckCase{"notesSpacesKept", always(manifest("1.5", R"(,"notes":"   ")")),
                  Result::updateAvailable("1.5", running, download, "   ")},
        CheckCase{"redirectFollowed",
                  [](const Request& request) {
                      // Only the redirect's target gets the manifest; redirecting this path as
                      // well would send the client round in a loop.
                      if (request.path == "/moved.json")
                          return manifest("1.5");
                      // The zero Content-Length tells the client that the redirect has no body to
                      // wait for.
                      return Response{{Write{
                          {},
                          Response::head(302, "Location: /moved.json\r\nContent-Length: 0\r\n")}}};
                  },
                  Result::updateAvailable("1.5", running, download, std::nullopt)},
        CheckCase{"notModified", always(Response{{Write{{}, Response::head(304, "")}}}),
                  Result::failed(unexpected)},
        CheckCase{"notFoundEvenWithAManifest",
                  always(Response::untilClose(404, {R"({"version":"9","url":"https://x.org/"})"})),
                  Result::failed(unexpected)},
        CheckCase{"serverError", always(json(500, "oops")), Result::failed(unexpected)},
        CheckCase{"notJson", always(json(200, "<html></html>")),
                  Result::failed(
                      "The update information is not valid JSON (illegal value near byte 1).")},
        CheckCase{"emptyBody", always(json(200, "")),
                  Result::failed(
                      "The update information is not valid JSON (illegal value near byte 0).")},
        CheckCase{"notAnObject", always(json(200, R"(["1.5"])")),
                  Result::failed("The update information is not a JSON object.")},
        CheckCase{"noURL", always(json(200, R"({"version":"1.5"})")),
                  Result::failed(R"(The update information has no "url".)")},
        CheckCase{"noVersion", always(json(200, R"({"url":"https://x.org/"})")),
                  Result::failed(R"(The update information has no "version".)")},
        CheckCase{"versionAsNumber", always(json(200, R"({"version":1.5,"url":"https://x.org/"})")),
                  Result::failed(R"(The "version" of the update information is not a string.)")},
        CheckCase{"urlNull", always(json(200, R"({"version":"1.5","url":null})")),
                  Result::failed(R"(The "url" of the update information is not a string.)")},
        CheckCase{"notesAsNumber", always(manifest("1.5", R"(,"notes":7)")),
                  Result::failed(R"(The "notes" of the update information is not a string.)")},
        CheckCase{"emptyURL", always(json(200, R"({"version":"1.5","url":""})")),
                  Result::failed(malformed)},
        CheckCase{"urlThatDoesNotParse",
                  always(json(200, R"({"version":"1.5","url":"https://exa mple.org/"})")),
                  Result::failed(malformed)},
        CheckCase{"fileURL",
                  always(json(200, R"({"version":"1.5","url":"file:///usr/bin/xterm"})")),
                  Result::failed(malformed)},
        CheckCase{"fileURLWithAHost",
                  always(json(200, R"({"version":"1.5","url":"file://localhost/usr/bin/xterm"})")),
                  Result::failed(malformed)},
        CheckCase{"javascriptURL",
                  always(json(200, R"j({"version":"1.5","url":"javascript:alert(1)"})j")),
                  Result::failed(malformed)},
        CheckCase{"webAddressWithoutHost", always(json(200, R"({"version":"1.5","url":"https:"})")),
                  Result::failed(malformed)},
        CheckCase{"malformedUrlOfAnOlderVersion",
                  always(json(200, R"({"version":"1.0","url":"file:///x"})")),
                  Result::failed(malformed)},
        CheckCase{"endlessBodyIsCutAtTheLimit",
                  always(Response{
                      {Write{{}, Response::head(200, "")}, Write{{}, endless}, Write{{}, endless}},
                      Response::Ending::hold}),
                  Result::failed("The update information is larger than 64 KiB.")},
        CheckCase{"cutMidBody",
                  always(Response{{Write{{}, Response::head(200, "Content-Length: 100\r\n")},
                                   Write{{}, R"({"version":)"}}}),
                  Result::failed("The network connection was lost.")},
        CheckCase{"silentServerTimesOut", always(Response::silence()),
                  Result::failed("The request to the server at <server> timed out.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckerTest, ClosesTheConnectionOnceTheBodyPassesTheLimit) {
    server.respondWith(
        Response{{Write{{}, Response::head(200, "")}, Write{{}, endless}, Write{{}, endless}},
                 Response::Ending::hold});
    EXPECT_EQ(check(), Result::failed("The update information is larger than 64 KiB."));
    // The server notices the close through the event loop, possibly after the result has arrived,
    // so the count is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, safetyMs));
}

// A byte every 50 ms keeps inside any idle timeout, for a minute.
TEST_F(UpdateCheckerTest, AServerThatTricklesIsCutAtTheDeadline) {
    // The 1200 single spaces also stay far below the size limit, leaving time as the only reason
    // to stop.
    QList<Write> trickle{Write{{}, Response::head(200, "")}};
    for (int i = 0; i < 1200; ++i)
        trickle << Write{50ms, " "};
    server.respondWith(Response{trickle});
    // The gaps of 50 ms never reach the idle limit of 5 s, so only the 500 ms for the whole check
    // can end it, after about ten of the spaces.
    EXPECT_EQ(check(address(), {5s, 500ms}),
              Result::failed("The request to the server at " + QUrl(server.baseURL()).authority() +
                             " timed out."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, safetyMs));
}

TEST_F(UpdateCheckerTest, ACancelledCheckClosesItsRequestAndNeverAnswers) {
    server.respondWith(Response::silence());
    bool answered = false;
    const UpdateChecker::Cancel cancel =
        UpdateChecker::check([&](const Result&) { answered = true; }, address());
    // Cancelling must hit a request already under way, so the test goes on only once the server
    // has received it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, safetyMs));
    cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, safetyMs));
    // Gives an answer that might already be queued the chance to run before the flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    cancel(); // a second time does nothing
}

TEST_F(UpdateCheckerTest, AsksForAFreshCopyWithAPlainGet) {
    server.respondWith(manifest("1.5"));
    ASSERT_TRUE(check().has_value());
    // A single check must make a single request; the assertion also guards the access to the first
    // element below.
    ASSERT_EQ(server.requests().size(), 1);
    const Request& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/appcast.json");
    // The network layer's own mark of a request that bypasses every cache.
    EXPECT_EQ(request.headers.value("cache-control"), "no-cache");
}

TEST_F(UpdateCheckerTest, ReportsARefusedConnectionAsTheTransportSaysIt) {
    // Listening without a port number lets the system pick a free one. Closing the socket again
    // leaves a port on which nothing listens, so the connection is refused. The port has to be
    // read before the close, because a closed server reports 0.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_EQ(check(QUrl("http://" + address + "/appcast.json")),
              Result::failed("Could not connect to the server at " + address + "."));
}

TEST_F(UpdateCheckerTest, AnyVersionIsNewerWhenTheApplicationHasNone) {
    // Overrides the version set by the fixture's constructor; its destructor restores the
    // original. The empty version is reported as "0", which 0.0.1 exceeds in its third component.
    QCoreApplication::setApplicationVersion("");
    server.respondWith(manifest("0.0.1"));
    EXPECT_EQ(check(), Result::updateAvailable("0.0.1", "0", download, std::nullopt));
}

} // namespace
