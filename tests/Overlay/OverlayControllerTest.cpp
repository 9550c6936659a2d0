/*
 * Shows previews on a simulated desktop with a scripted engine, and checks where the panel
 * appears, how it follows its card, and what closing or replacing it does to the window and the
 * run. Showing a model does not start it, so tests that need a run call run() themselves. After
 * settle() the run has its request in the provider's list, and pieces fed to its producer have
 * reached the card. Panel frames count y upwards from the bottom of the screen, window positions
 * downwards from the top.
 */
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
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>

#include <optional>

namespace {

class OverlayControllerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { useSoftwareQuickRendering(); }

    std::shared_ptr<OverlayViewModel> makeModel() {
        // The models share one provider, so the requests of successive previews gather in one
        // list: front() is the oldest, back() the latest.
        return std::make_shared<OverlayViewModel>("teh cat sat", Tone::fixGrammar, provider);
    }
    // A closed panel goes with the deferred deletes, once control is back in the event loop.
    void settle() {
        // A test body runs outside an event loop, where deleteLater() would not take effect, so
        // the deletions are sent by hand; the null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        desktop.mainQueue().runUntilIdle();
    }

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
    // A panel 480 wide does not fit to the right of x 1400, so its left edge is pulled back to
    // 952. Below y 100 there is no room for a height of at least 160, so its lower edge rests at
    // 8.
    EXPECT_EQ(frame.topLeft(), QPointF(1440 - 480 - 8, 8));
    // The same place counted from the top: a panel 360 high would have its window at y 532.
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

// The panel follows its card as a long rewrite streams in and as the next run clears it again: it
// hangs from its top edge, wherever the user has dragged it, and stays inside the usable area.
TEST_F(OverlayControllerTest, ThePanelFollowsItsCardFromItsTopEdge) {
    struct Case {
        const char* name;
        QPointF pointer;
        std::optional<QPoint> draggedTo; // in the window system's top-left coordinates
        bool pushedUp;                   // growing down would leave the usable area
    };
    // With y counted upwards, a pointer at 600 leaves room below for the grown card, while one at
    // 200 does not.
    const Case cases[] = {
        {"mid-screen", QPointF(720, 600), std::nullopt, false},
        {"above the bottom edge", QPointF(720, 200), std::nullopt, true},
        {"dragged", QPointF(720, 600), QPoint(100, 40), false},
    };
    // QRectF takes y as its top, but here y is the lower edge, so the upper edge is y plus height.
    const auto top = [](const QRectF& frame) { return frame.y() + frame.height(); };
    // The panel's frame, checked against where its window really is.
    const auto frameNow = [&] {
        const QRectF frame = controller.panel()->frame();
        EXPECT_EQ(desktop.screens().windowPosition(frame), controller.panel()->window().position());
        return frame;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.screens().setPointer(c.pointer);
        auto model = makeModel();
        controller.show(model);
        QQuickWindow& window = controller.panel()->window();
        // Moves the window behind the controller's back, as a drag does, so the frame has to be
        // read from the window again.
        if (c.draggedTo)
            window.setPosition(*c.draggedTo);
        const QRectF shown = frameNow();

        model->run();
        settle();
        provider->requests->back()->producer.yield(
            QString("A long rewrite of many words. ").repeated(40));
        settle();
        // Grabbing forces the layout and drawing that a frame would bring; the card's new height
        // is known only after that.
        window.grabWindow();
        const QRectF grown = frameNow();
        EXPECT_GT(grown.height(), shown.height());
        EXPECT_EQ(grown.height(), window.contentItem()->childItems().front()->implicitHeight());
        EXPECT_EQ(grown.x(), shown.x());
        if (c.pushedUp) {
            EXPECT_EQ(grown.y(), 8) << "8 above the usable area's bottom edge";
        } else {
            EXPECT_EQ(top(grown), top(shown));
        }
        if (c.draggedTo) {
            EXPECT_EQ(window.position(), *c.draggedTo) << "it stays where the user put it";
        }

        model->run();
        settle();
        window.grabWindow();
        const QRectF cleared = frameNow();
        EXPECT_EQ(cleared.height(), shown.height());
        // The panel shrinks from below. Even the one that was pushed up keeps its raised top edge
        // and does not drop back.
        EXPECT_EQ(top(cleared), top(grown));
        controller.close();
    }
}

// One window serves every preview, whether the last one is still open or was closed.
TEST_F(OverlayControllerTest, ShowingAgainReusesTheWindowForTheNewViewModel) {
    auto first = makeModel();
    controller.show(first);
    first->run();
    settle();
    QQuickWindow* const window = &controller.panel()->window();
    window->setPosition(window->position() + QPoint(-30, 20)); // dragged by the user
    const QPoint dragged = window->position();
    QPointer<OverlayViewModel> firstModel = first.get();
    // The test lets go of its own reference, so from here the model lives only as long as the
    // controller side holds it; the QPointer watches without owning.
    first.reset();

    auto second = std::make_shared<OverlayViewModel>("a dog", Tone::concise, provider);
    controller.show(second);
    EXPECT_EQ(&controller.panel()->window(), window);
    EXPECT_EQ(window->position(), dragged) << "an open preview stays where it is";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(&controller.panel()->viewModel(), second.get());
    auto* card = qobject_cast<QQuickView*>(window)->rootObject();
    EXPECT_EQ(card->property("viewModel").value<QObject*>(), second.get());
    // Checked before settle(), so the stop has to happen within show() itself.
    EXPECT_TRUE(provider->requests->front()->terminated) << "the old run stops at once";

    settle();
    EXPECT_TRUE(firstModel.isNull()) << "the old view model is gone";

    controller.close();
    EXPECT_FALSE(window->isVisible());
    controller.show(makeModel());
    EXPECT_EQ(&controller.panel()->window(), window);
}

TEST_F(OverlayControllerTest, CloseFromTheAcceptCallbackHidesThePanelAndKeepsTheWindow) {
    controller.close(); // nothing shown: nothing happens

    auto model = makeModel();
    // The close comes from inside the window's own key handling, so the window must outlive the
    // call.
    model->onAccept = [this](const QString&) { controller.close(); };
    controller.show(model);
    QPointer<QQuickWindow> window = &controller.panel()->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    model->run();
    settle();
    provider->requests->back()->producer.yield("The cat sat.");
    provider->requests->back()->producer.finish();
    settle();

    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(controller.panel(), nullptr);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    settle();
    // The deferred deletes have now been carried out, which shows that the window was not merely
    // waiting for its deletion.
    EXPECT_FALSE(window.isNull());
    controller.close();
}

TEST_F(OverlayControllerTest, CloseStopsTheRunOfTheOpenPreview) {
    auto model = makeModel();
    controller.show(model);
    model->run();
    settle();
    controller.close();
    EXPECT_TRUE(provider->requests->back()->terminated);
}

TEST_F(OverlayControllerTest, ClosingFromTheWindowManagerOnlyHides) {
    auto model = makeModel();
    int cancels = 0;
    model->onCancel = [&] { ++cancels; };
    controller.show(model);
    model->run();
    settle();

    OverlayPanel* panel = controller.panel();
    // Closes the window itself, not through the controller: the panel stays current, the run goes
    // on and onCancel is not called.
    panel->window().close();
    EXPECT_FALSE(panel->window().isVisible());
    EXPECT_EQ(controller.panel(), panel);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(provider->requests->back()->terminated);
    EXPECT_TRUE(model->isWorking());
}

} // namespace
