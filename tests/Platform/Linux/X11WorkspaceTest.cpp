/*
 * Checks the workspace against real GTK and Qt editors on an X11 desktop: which application is
 * frontmost, activating another one, noticing that one has quit, opening settings panes and
 * reading the PRIMARY selection. A test that needs an editor starts it, waits until it is ready
 * and then until its activation is seen, because focus moves asynchronously. The application
 * handle from that wait is what the later checks work with. The expected process always comes from
 * the editor itself.
 */
#include "RealDesktop.h"

#include "Platform/Linux/LinuxDesktop.h"
#include "Platform/Workspace.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// The identifier is compared exactly, case included: "Gtk3-entry" has a capital, "gtk4-text-view"
// has none.
struct EditorIdentity {
    TestEditor::Kind kind;
    const char* identifier;
};

class FrontmostEditor : public testing::TestWithParam<EditorIdentity> {};

TEST_P(FrontmostEditor, IsKnownByItsProcessAndIdentity) {
    RealDesktop desktop;
    TestEditor editor(GetParam().kind);
    ASSERT_TRUE(editor.waitUntilReady());

    // Gives an empty handle if the editor does not come to the front, so it is asserted before it
    // is used.
    const ApplicationHandle frontmost = RealDesktop::waitForFrontmost(editor.processId());
    ASSERT_TRUE(frontmost);
    EXPECT_EQ(frontmost->bundleIdentifier(), QString::fromLatin1(GetParam().identifier));
    EXPECT_FALSE(frontmost->isTerminated());
}

INSTANTIATE_TEST_SUITE_P(
    , FrontmostEditor,
    testing::Values(EditorIdentity{TestEditor::Kind::gtk3Entry, "Gtk3-entry"},
                    EditorIdentity{TestEditor::Kind::gtk4TextView, "gtk4-text-view"},
                    EditorIdentity{TestEditor::Kind::qtLineEdit, "quillet_qt_editor"}),
    [](const auto& info) { return TestEditor::name(info.param.kind); });

TEST(X11Workspace, UnderXWaylandAccessibilityAnswersWhenNoWindowIsActive) {
    RealDesktop desktop;
    // A second set of services, made for an XWayland session, that looks at the same desktop as
    // the Platform ones. The two are compared below.
    const PlatformServices xwayland = LinuxDesktop::services(LinuxDesktop::Session::xwayland);
    Workspace& underXWayland = *xwayland.workspace;
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(editor.waitUntilReady());
    ASSERT_TRUE(RealDesktop::waitForFrontmost(editor.processId()));

    // As under XWayland while a Wayland window has the focus: the property names no window.
    ASSERT_TRUE(RealDesktop::run(QStringLiteral("xprop"),
                                 {QStringLiteral("-root"), QStringLiteral("-f"),
                                  QStringLiteral("_NET_ACTIVE_WINDOW"), QStringLiteral("32x"),
                                  QStringLiteral("-set"), QStringLiteral("_NET_ACTIVE_WINDOW"),
                                  QStringLiteral("0")}));
    // The plain X11 workspace goes by the property alone, so its empty answer shows that the
    // change has taken effect. Only then does it mean something that the other workspace still
    // finds the editor.
    ASSERT_TRUE(RealDesktop::waitFor([] { return !Platform::workspace().frontmostApplication(); }));
    const ApplicationHandle frontmost = underXWayland.frontmostApplication();
    ASSERT_TRUE(frontmost);
    EXPECT_EQ(frontmost->processId(), editor.processId());
}

TEST(X11Workspace, ActivatesAnotherApplicationAndTellsOfEachActivation) {
    RealDesktop desktop;
    Workspace& workspace = Platform::workspace();
    std::vector<qint64> activated;
    // Observing starts before the first editor does, so that its activation is recorded too. An
    // activation without an application is recorded as 0.
    workspace.observeActivations([&activated](const ApplicationHandle& application) {
        activated.push_back(application ? application->processId() : 0);
    });
    TestEditor first(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(first.waitUntilReady());
    const ApplicationHandle firstApplication = RealDesktop::waitForFrontmost(first.processId());
    ASSERT_TRUE(firstApplication);
    TestEditor second(TestEditor::Kind::qtLineEdit);
    ASSERT_TRUE(second.waitUntilReady());
    // The second editor has to be the active one before the first is activated again; otherwise
    // that activation might change nothing, and the order below would not hold.
    ASSERT_TRUE(RealDesktop::waitFor(
        [&] { return !activated.empty() && activated.back() == second.processId(); }));

    ASSERT_TRUE(workspace.activate(*firstApplication));

    EXPECT_TRUE(RealDesktop::waitForFrontmost(first.processId()));
    EXPECT_TRUE(RealDesktop::waitFor([&] { return activated.back() == first.processId(); }));
    // The whole list is compared, so an activation told twice, or a 0 between two applications,
    // fails the test.
    EXPECT_EQ(activated,
              (std::vector<qint64>{first.processId(), second.processId(), first.processId()}));
}

TEST(X11Workspace, TellsAQuitApplicationFromARunningOne) {
    RealDesktop desktop;
    // Declared outside the block so that the handle outlives the editor.
    ApplicationHandle application;
    {
        // The editor's process ends with this block, while the handle still refers to it.
        TestEditor editor(TestEditor::Kind::gtk3Entry);
        ASSERT_TRUE(editor.waitUntilReady());
        application = RealDesktop::waitForFrontmost(editor.processId());
        ASSERT_TRUE(application);
        EXPECT_FALSE(application->isTerminated());
    }
    EXPECT_TRUE(application->isTerminated());
}

// openURL is given macOS settings addresses and answers false when it has nothing to open for
// them.
TEST(X11Workspace, OpensOnlyTheSettingsPanesThisDesktopHas) {
    RealDesktop desktop;
    // The private desktop names no desktop environment, so no settings program is there to open.
    EXPECT_FALSE(Platform::workspace().openURL(QUrl(QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"))));
    EXPECT_FALSE(Platform::workspace().openURL(
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.speech"))));
}

} // namespace

namespace {

// The selection's text is returned only while the given application holds it, and nothing at all
// once another one does.
TEST(X11Workspace, ReadsPrimaryOnlyFromTheApplicationHoldingIt) {
    RealDesktop desktop;
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(editor.waitUntilReady());
    const ApplicationHandle frontmost = RealDesktop::waitForFrontmost(editor.processId());
    ASSERT_TRUE(frontmost);
    Workspace& workspace = Platform::workspace();
    // GTK offers a selection in PRIMARY from a hidden window of its own, which names no process.
    ASSERT_TRUE(editor.hold({}, QStringLiteral("held words"), {}));
    // Taking a selection is asynchronous, so the question is asked again until the words arrive.
    EXPECT_TRUE(RealDesktop::waitFor(
        [&] { return workspace.selectionHeldBy(*frontmost) == QStringLiteral("held words"); }));

    // On X11 the Selection mode is PRIMARY, so this process takes the selection away from the
    // editor.
    ClipboardPeer other({{QStringLiteral("text/plain"), "another's words"}}, QClipboard::Selection);
    // Until the new owner is in place, the editor's words would still be the right answer.
    ASSERT_TRUE(other.waitUntilOwning());
    EXPECT_EQ(workspace.selectionHeldBy(*frontmost), std::nullopt);
}

} // namespace
