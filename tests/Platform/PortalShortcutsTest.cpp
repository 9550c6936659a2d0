// The shortcuts through a global shortcuts portal, against a portal of the test's own on a private
// bus: KDE 5.27's (which takes the shortcuts from CreateSession's options) and one that binds only
// with BindShortcuts, with and without what an earlier run left; the presses and the changes it
// announces; a portal that is missing or answers nonsense; the outcomes of one portal call; and
// what the log says binds the shortcuts.

#include "Platform/Wayland/PortalShortcuts.h"

#include "Core/KeyboardShortcut.h"
#include "Platform/Wayland/PortalRequest.h"
#include "Platform/Wayland/WaylandHotKeys.h"

#include "support/FakePortal.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QTest>

#include <map>
#include <optional>
#include <tuple>

namespace {

// An upper limit only: a wait ends as soon as its condition holds, so a passing test does not take
// this long.
constexpr int patienceMilliseconds = 10000;
constexpr quint32 keyP = 35;
constexpr quint32 commandOption = KeyboardShortcut::cmdKey | KeyboardShortcut::optionKey;
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The second differs from the first by shift alone, so a lost modifier would make the two the
// same.
const std::vector<DesktopShortcuts::Shortcut> quilletsShortcuts{
    {QStringLiteral("polish-preview"), QStringLiteral("Polish selection with preview"), keyP,
     commandOption},
    {QStringLiteral("polish-now"), QStringLiteral("Polish selection and replace now"), keyP,
     commandOption | KeyboardShortcut::shiftKey},
};

// A portal of a kind, with or without what an earlier run bound; BindShortcuts (which on KDE opens
// the desktop's shortcut settings) is sent only where the portal does not know the shortcuts yet.
struct BindCase {
    const char* name;
    // Whether the portal takes the shortcuts from CreateSession, which makes a later BindShortcuts
    // needless.
    bool readsCreateSessionShortcuts;
    // Triggers by shortcut id; empty on a first run.
    std::map<QString, QString> stored;
    bool sendsBindShortcuts;
    // What assignments() has to come to in the end, in this order.
    std::vector<DesktopShortcuts::Assignment> assigned;
};

class PortalShortcutsBindTest : public testing::TestWithParam<BindCase> {
protected:
    // Made anew for each test, so nothing a portal stored carries over to the next one.
    BusWithoutServices bus;
};

TEST_P(PortalShortcutsBindTest, BindsOnlyWhatThePortalDoesNotKnowAndTakesWhatItAssigned) {
    ASSERT_TRUE(bus->isRunning());
    // Has to be on the bus before connect, which gives null where it finds no portal.
    FakePortal portal(*bus, {1, GetParam().readsCreateSessionShortcuts, GetParam().stored});
    std::unique_ptr<PortalShortcuts> shortcuts = PortalShortcuts::connect(bus->connect());
    ASSERT_NE(shortcuts, nullptr);
    int told = 0;
    // No press is sent in this test, so only the handler for changed assignments is set.
    shortcuts->setHandlers(nullptr, [&](const auto&) { ++told; });
    shortcuts->bind(quilletsShortcuts, false);

    ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts->assignments() == GetParam().assigned; },
                                patienceMilliseconds))
        << shortcuts->assignments().size();
    // Any BindShortcuts would follow the answer to ListShortcuts at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.calls().contains("ListShortcuts"); },
                                patienceMilliseconds));
    // A call that should not come cannot be waited for, so a stray one gets 200 ms to show up
    // before the calls are read.
    QTest::qWait(200);
    const QStringList calls = portal.calls();
    // Only the first three are compared, because what follows differs from case to case.
    EXPECT_EQ(calls.mid(0, 3), (QStringList{"Register", "Get", "CreateSession"}))
        << "the application's id goes first";
    EXPECT_EQ(calls.contains("BindShortcuts"), GetParam().sendsBindShortcuts)
        << qPrintable(calls.join(" "));
    // The number of notices is left open; what matters is that the assignments did not arrive
    // unannounced.
    EXPECT_GE(told, 1);
    EXPECT_TRUE(portal.sessionHandle().endsWith("/Quillet")) << "the same token in every run";
}

// What a first run ends with: the combinations Quillet asked for, in the form that trigger()
// writes them.
const std::vector<DesktopShortcuts::Assignment> proposed{{"polish-preview", "CTRL+ALT+p"},
                                                         {"polish-now", "CTRL+ALT+SHIFT+p"}};
// What a later run has to keep, although Quillet proposes its own combinations again.
const std::map<QString, QString> changedByTheUser{{"polish-preview", "Meta+F5"},
                                                  {"polish-now", "Meta+F6"}};

// Only OtherFirstRun sends BindShortcuts. In KdeFirstRun nothing is stored either, but
// CreateSession has already handed the shortcuts over. In both later runs the stored triggers win
// over the proposed ones.
INSTANTIATE_TEST_SUITE_P(
    Portals, PortalShortcutsBindTest,
    testing::Values(BindCase{"KdeFirstRun", true, {}, false, proposed},
                    BindCase{"KdeLaterRun",
                             true,
                             changedByTheUser,
                             false,
                             {{"polish-preview", "Meta+F5"}, {"polish-now", "Meta+F6"}}},
                    BindCase{"OtherFirstRun", false, {}, true, proposed},
                    BindCase{"OtherLaterRun",
                             false,
                             changedByTheUser,
                             false,
                             {{"polish-preview", "Meta+F5"}, {"polish-now", "Meta+F6"}}}),
    [](const testing::TestParamInfo<BindCase>& info) { return info.param.name; });

// Starts each test with both shortcuts bound and assigned. The members depend on their order: the
// portal needs the bus, and connect needs the portal. They are destroyed the other way round, so
// the client goes before the portal and the bus.
class PortalShortcutsTest : public testing::Test {
protected:
    // The members are already built when this runs, so a bus that did not start or a failed
    // connect shows up here, before any test body.
    void SetUp() override {
        ASSERT_TRUE(bus->isRunning());
        ASSERT_NE(shortcuts, nullptr);
        shortcuts->setHandlers([this](const QString& id) { activated << id; },
                               [this](const auto&) { ++told; });
        shortcuts->bind(quilletsShortcuts, false);
        // Without this wait, an answer from the start could arrive during a test and be counted as
        // one of its changes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts->assignments().size() == 2; },
                                    patienceMilliseconds));
    }

    BusWithoutServices bus;
    // Known from an earlier run: the assignments arrive with the last answer the start waits for.
    FakePortal portal{
        *bus, {1, false, {{"polish-preview", "Ctrl+Alt+P"}, {"polish-now", "Ctrl+Alt+Shift+P"}}}};
    std::unique_ptr<PortalShortcuts> shortcuts = PortalShortcuts::connect(bus->connect());
    QStringList activated;
    // Already above zero after SetUp, so a test compares it with an earlier value.
    int told = 0;
};

TEST_F(PortalShortcutsTest, APressOfItsOwnSessionsShortcutRunsAndNoOtherDoes) {
    // The right shortcut, but in a session with another handle.
    portal.activate(portal.sessionHandle() + "_another", "polish-preview");
    // The right session, but an id that Quillet never bound.
    portal.activate(portal.sessionHandle(), "somebody-elses");
    portal.activate(portal.sessionHandle(), "polish-now");
    // The signals arrive in order: the last one's press comes after the others'.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !activated.isEmpty(); }, patienceMilliseconds));
    // Had either of the first two been let through, it would stand before this entry.
    EXPECT_EQ(activated, QStringList{"polish-now"});
}

// The first announcement has the wrong D-Bus type and the second the right one. Only the second
// may change the assignments and call the handler, so told goes up by exactly one.
TEST_F(PortalShortcutsTest, TakesTheUsersChangesAndIgnoresShortcutsOfAnotherType) {
    const LogCapture log;
    const int before = told;
    portal.announce(portal.sessionHandle(), QVariant::fromValue(QStringList{"polish-now"}));
    // Leaves out polish-now and adds an id that is not Quillet's.
    portal.announce(portal.sessionHandle(), FakePortal::list({{"polish-preview", "Meta+F5"},
                                                              {"somebody-elses", "Meta+F6"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return told > before; }, patienceMilliseconds));
    EXPECT_EQ(told, before + 1);
    // The announced list replaces the old one as a whole, so polish-now has no assignment any
    // more.
    EXPECT_EQ(shortcuts->assignments(),
              (std::vector<DesktopShortcuts::Assignment>{{"polish-preview", "Meta+F5"}}))
        << "only Quillet's own, as the portal now says";
    EXPECT_EQ(log.messages("startup").front(),
              "The global shortcuts portal sent shortcuts of type 'as'; ignored");
}

// What a portal call comes to, by the portal's answer.
struct RequestCase {
    const char* name;
    // No value means that the portal never answers.
    std::optional<uint> responseCode;
    PortalRequest::Outcome outcome;
};

class PortalRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(PortalRequestTest, EndsOnceWithTheOutcomeOfTheResponse) {
    BusWithoutServices bus;
    ASSERT_TRUE(bus->isRunning());
    FakePortal portal(*bus, {1, false, {}, GetParam().responseCode});
    QObject context;
    // A list and not a single value, so that a second callback would show as a second entry.
    std::vector<PortalRequest::Outcome> outcomes;
    // The limit of 300 ms is short so that the unanswered case ends soon, well within the test's
    // own patience. The other cases end with the portal's response.
    PortalRequest::send(
        bus->connect(), shortcutsInterface, QStringLiteral("ListShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(portalPath + "/session/1_1/Quillet"))}, {}, &context,
        [&](const PortalRequest::Response& response) { outcomes.push_back(response.outcome); },
        std::chrono::milliseconds(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty(); }, patienceMilliseconds));
    EXPECT_EQ(outcomes, std::vector{GetParam().outcome});
    // Close travels as a call of its own, so it may reach the portal after the outcome is known
    // and has to be awaited.
    if (GetParam().outcome == PortalRequest::Outcome::timedOut) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return portal.calls().contains("Close"); }, patienceMilliseconds))
            << "a request given up on is closed, and any dialog of it with it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Responses, PortalRequestTest,
    testing::Values(RequestCase{"Granted", 0, PortalRequest::Outcome::success},
                    RequestCase{"Cancelled", 1, PortalRequest::Outcome::cancelled},
                    RequestCase{"Ended", 2, PortalRequest::Outcome::ended},
                    RequestCase{"Unanswered", std::nullopt, PortalRequest::Outcome::timedOut}),
    [](const testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

TEST(PortalRequestWithoutAPortalTest, FailsAtOnceAndAGoneContextHearsNothing) {
    BusWithoutServices bus;
    ASSERT_TRUE(bus->isRunning());
    // Shared by both requests, because answers keep their order only within one connection.
    const QDBusConnection connection = bus->connect();
    // Its answer comes first, on the same connection.
    {
        // Destroyed at the end of the block, before the event loop has run and could deliver an
        // answer.
        QObject gone;
        PortalRequest::send(
            connection, shortcutsInterface, QStringLiteral("ListShortcuts"), {}, {}, &gone,
            [&](const PortalRequest::Response&) { ADD_FAILURE() << "its context is gone"; });
    }
    std::vector<PortalRequest::Outcome> outcomes;
    QObject context;
    // With nobody on the bus to take the call, the outcome is callFailed and not timedOut. By the
    // time it arrives, the first request's answer has been dealt with, so a callback for the gone
    // context would have failed the test already.
    PortalRequest::send(
        connection, shortcutsInterface, QStringLiteral("ListShortcuts"), {}, {}, &context,
        [&](const PortalRequest::Response& response) { outcomes.push_back(response.outcome); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty(); }, patienceMilliseconds));
    EXPECT_EQ(outcomes, std::vector{PortalRequest::Outcome::callFailed});
}

// Whether the shortcuts of a portal are believed: its version, whether its front end picks the
// backends by desktop, and the desktop.
struct ProbeCase {
    const char* name;
    // 0 stands for a portal without global shortcuts.
    uint version;
    bool hostRegistry;
    // Put into XDG_CURRENT_DESKTOP, which may list several names with colons between them, as
    // "ubuntu:GNOME" does.
    const char* desktop;
    bool offered;
};

class PortalShortcutsProbeTest : public testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, so the value is kept and put back for the
        // tests that follow.
        previousDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", GetParam().desktop);
    }
    void TearDown() override { qputenv("XDG_CURRENT_DESKTOP", previousDesktop); }

    QByteArray previousDesktop;
};

TEST_P(PortalShortcutsProbeTest, OffersTheShortcutsOnlyWhereTheDesktopBindsThem) {
    BusWithoutServices bus;
    ASSERT_TRUE(bus->isRunning());
    // Asked before the portal exists. The connect after it uses a new connection and has to find
    // the portal that has appeared since.
    EXPECT_EQ(PortalShortcuts::connect(bus->connect()), nullptr) << "no portal at all";
    FakePortal portal(*bus, {GetParam().version, false, {}, 0, GetParam().hostRegistry});
    EXPECT_EQ(PortalShortcuts::connect(bus->connect()) != nullptr, GetParam().offered);
    // The application's id is sent first even where the shortcuts are then not offered.
    EXPECT_EQ(portal.calls().front(), "Register");
}

// The same version 1 without a host registry is believed on KDE and Hyprland but not under sway or
// GNOME. With the registry, GNOME is believed too. Version 0 is refused even on KDE, registry or
// not.
INSTANTIATE_TEST_SUITE_P(
    Portals, PortalShortcutsProbeTest,
    testing::Values(ProbeCase{"Kde", 1, false, "KDE", true},
                    ProbeCase{"Hyprland", 1, false, "Hyprland", true},
                    ProbeCase{"KdesBackendUnderSway", 1, false, "sway", false},
                    ProbeCase{"KdesBackendUnderGnome", 1, false, "ubuntu:GNOME", false},
                    ProbeCase{"ANewerPortalUnderGnome", 1, true, "GNOME", true},
                    ProbeCase{"NoGlobalShortcuts", 0, true, "KDE", false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// Whichever binds the shortcuts in a Wayland session, the log says it once.
TEST(WaylandHotKeysTest, SaysOnceWhatBindsTheShortcuts) {
    BusWithoutServices bus;
    ASSERT_TRUE(bus->isRunning());
    // The round without a portal comes first, on the same bus. Log and portal are made anew in
    // each round, so the messages of one do not count in the other.
    for (const bool withPortal : {false, true}) {
        const LogCapture log;
        std::optional<FakePortal> portal;
        if (withPortal)
            portal.emplace(*bus, FakePortal::Options{});
        // Gets a null pointer in the round without a portal, and desktopShortcuts() is then null
        // as well.
        WaylandHotKeys hotKeys(PortalShortcuts::connect(bus->connect()));
        // Asking a second time must not add a second line to the log. registerHotKey gives null in
        // both rounds, since even with a portal the keys are bound through desktopShortcuts() and
        // not grabbed.
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(hotKeys.desktopShortcuts() != nullptr, withPortal);
            EXPECT_EQ(hotKeys.registerHotKey(keyP, commandOption, {quilletHotKeySignature, 1}),
                      nullptr);
        }
        EXPECT_EQ(log.messages("startup"),
                  std::vector<QString>{
                      withPortal ? "Wayland session: the desktop's global shortcuts portal binds "
                                   "Quillet's shortcuts"
                                 : "Wayland session: applications cannot grab hot keys here; bind "
                                   "'quillet --polish' and 'quillet --polish-now' to keys in the "
                                   "desktop's keyboard settings"});
    }
}

TEST(PortalShortcutsTriggerTest, WritesCombinationsInThePortalsForm) {
    using K = KeyboardShortcut;
    // Command becomes CTRL, option ALT and control LOGO, with the key last: control and key 96
    // give "LOGO+F5". Letters are in lower case, and space and period are spelled out. Key code
    // 200 has no name to write, so there is no trigger even though its modifier is valid.
    const std::vector<std::tuple<quint32, quint32, std::optional<QString>>> cases{
        {35, K::cmdKey | K::optionKey, "CTRL+ALT+p"},
        {35, K::cmdKey | K::optionKey | K::shiftKey, "CTRL+ALT+SHIFT+p"},
        {96, K::controlKey, "LOGO+F5"},
        {49, K::cmdKey, "CTRL+space"},
        {29, K::optionKey, "ALT+0"},
        {47, K::cmdKey, "CTRL+period"},
        {200, K::cmdKey, std::nullopt},
    };
    for (const auto& [keyCode, modifiers, expected] : cases)
        EXPECT_EQ(PortalShortcuts::trigger(keyCode, modifiers), expected) << keyCode;
}

} // namespace
