#include "Overlay/OverlayController.h"
#include "Overlay/OverlayViewModel.h"
#include "Platform/Screens.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedScreens.h"
#include "support/ScriptedEngine.h"
#include "support/SoftwareQuick.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>

namespace {

class OverlayControllerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { useSoftwareQuickRendering(); }

    std::shared_ptr<OverlayViewModel> makeModel() {
        return std::make_shared<OverlayViewModel>("teh cat sat", Tone::fixGrammar, provider);
    }
    void settle() { desktop.mainQueue().runUntilIdle(); }

    SimulatedDesktop desktop;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    OverlayController controller;
};

TEST_F(OverlayControllerTest, ShowsAFocusedFloatingPanelNearThePointerWithoutStartingTheRun) {
    // Near the bottom-right corner of the one 1440 × 900 screen.
    desktop.screens().setPointer(QPointF(1400, 100));
    auto model = makeModel();
    controller.show(model);

    OverlayPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    const QRectF frame = panel->frame();
    EXPECT_EQ(frame.width(), 480);
    EXPECT_GE(frame.height(), 160);
    EXPECT_EQ(frame.topLeft(), QPointF(1440 - 480 - 8, 8));
    EXPECT_EQ(panel->window().position(), QPoint(952, int(900 - 8 - frame.height())));

    const Qt::WindowFlags flags = panel->window().flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel->window()));

    settle();
    EXPECT_TRUE(provider->requests->empty());
    EXPECT_FALSE(model->isWorking());
}

TEST_F(OverlayControllerTest, ShowingAgainReplacesThePanel) {
    auto first = makeModel();
    controller.show(first);
    first->run();
    settle();
    QQuickWindow* firstWindow = &controller.panel()->window();
    QPointer<OverlayViewModel> firstModel = first.get();
    first.reset();

    controller.show(makeModel());
    EXPECT_NE(&controller.panel()->window(), firstWindow);
    EXPECT_FALSE(firstWindow->isVisible());
    EXPECT_FALSE(provider->requests->front()->terminated)
        << "the controller does not cancel the old run";

    settle();
    EXPECT_TRUE(firstModel.isNull()) << "the old panel and its view model are gone";
    EXPECT_TRUE(provider->requests->front()->terminated);
}

TEST_F(OverlayControllerTest, CloseFromTheAcceptCallbackHidesAndDropsThePanel) {
    controller.close(); // nothing shown: nothing happens

    auto model = makeModel();
    model->onAccept = [this](const QString&) { controller.close(); };
    controller.show(model);
    QPointer<QQuickWindow> window = &controller.panel()->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    model->run();
    settle();
    provider->requests->back()->producer.yield("The cat sat.");
    provider->requests->back()->producer.finish();
    settle();
    model.reset();

    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_FALSE(window->isVisible());
    settle();
    EXPECT_TRUE(window.isNull());
    controller.close();
}

TEST_F(OverlayControllerTest, ClosingFromTheWindowManagerOnlyHides) {
    auto model = makeModel();
    int cancels = 0;
    model->onCancel = [&] { ++cancels; };
    controller.show(model);
    model->run();
    settle();

    OverlayPanel* panel = controller.panel();
    panel->window().close();
    EXPECT_FALSE(panel->window().isVisible());
    EXPECT_EQ(controller.panel(), panel);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(provider->requests->back()->terminated);
    EXPECT_TRUE(model->isWorking());
}

} // namespace
