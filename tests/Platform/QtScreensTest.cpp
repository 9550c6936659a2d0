#include "Platform/Linux/QtScreens.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The offscreen platform has one screen with its top-left corner at Qt's origin.
TEST(QtScreens, TurnsQtsTopLeftCoordinatesIntoBottomLeftOnes) {
    QtScreens screens;
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(geometry.topLeft(), QPoint(0, 0));
    const QRectF frame(0, 0, geometry.width(), geometry.height());

    ASSERT_EQ(screens.screens().size(), 1u);
    EXPECT_EQ(screens.screens().front().frame, frame);
    EXPECT_EQ(screens.mainScreen()->frame, frame);

    // A window 50 high whose bottom edge is 20 above the bottom of the screen.
    EXPECT_EQ(screens.windowPosition(QRectF(10, 20, 100, 50)), QPoint(10, geometry.height() - 70));

    QCursor::setPos(100, 0);
    EXPECT_EQ(screens.pointerLocation(), QPointF(100, geometry.height() - 1))
        << "the top row of pixels is inside the screen";
    QCursor::setPos(100, geometry.height() - 1);
    EXPECT_EQ(screens.pointerLocation(), QPointF(100, 0));
}

} // namespace
