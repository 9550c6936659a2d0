#include "Overlay/OverlayPlacement.h"
#include "Platform/Simulated/SimulatedScreens.h"

#include <gtest/gtest.h>

namespace {

// A laptop screen with a dock along its bottom and a bar along its top, and a taller screen to its
// right whose frame reaches below the laptop's.
const Screen laptop{QRectF(0, 0, 1440, 900), QRectF(0, 70, 1440, 805)};
const Screen external{QRectF(1440, -200, 1920, 1080), QRectF(1440, -200, 1920, 1055)};
const std::vector<Screen> both{laptop, external};
constexpr QSizeF card(480, 300);

struct PlacementCase {
    const char* name;
    std::vector<Screen> screens;
    QPointF pointer;
    QSizeF panel;
    std::optional<Screen> mainScreen;
    std::optional<QPointF> origin;
};

class OverlayPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(OverlayPlacementTest, PlacesThePanelNearThePointerInsideItsScreen) {
    const PlacementCase& c = GetParam();
    SimulatedScreens screens;
    screens.setScreens(c.screens, c.mainScreen);
    screens.setPointer(c.pointer);

    EXPECT_EQ(OverlayPlacement::origin(screens, c.panel), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayPlacementTest,
    testing::Values(
        PlacementCase{
            "BelowAndRightOfThePointer", both, {400, 600}, card, laptop, QPointF(412, 288)},
        PlacementCase{
            "PulledInsideTheRightEdge", both, {1300, 600}, card, laptop, QPointF(952, 288)},
        PlacementCase{"PushedAboveTheDock", both, {400, 150}, card, laptop, QPointF(412, 78)},
        PlacementCase{"OnTheSecondaryScreen", both, {2000, 100}, card, laptop, QPointF(2012, -192)},
        // The laptop's maximum x edge belongs to the screen on its right.
        PlacementCase{
            "PointerOnTheMaximumXEdge", both, {1440, 600}, card, laptop, QPointF(1452, 288)},
        // No frame holds the laptop's top edge, so the main screen decides.
        PlacementCase{
            "PointerOnTheMaximumYEdge", both, {400, 900}, card, external, QPointF(1448, 547)},
        PlacementCase{
            "PointerOffEveryScreenWithoutMain", both, {-50, 50}, card, std::nullopt, std::nullopt},
        PlacementCase{"NoScreenAtAll", {}, {400, 600}, card, std::nullopt, std::nullopt},
        // Larger than the usable area both ways: the left and the top edge win.
        PlacementCase{
            "LargerThanTheScreen", both, {400, 600}, {1600, 1000}, laptop, QPointF(8, -133)}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the desktop tells where the selection is, the panel goes beside it, wherever the pointer.
struct SelectionCase {
    const char* name;
    QRectF selection;
    std::optional<QPointF> origin;
};

class OverlayPlacementBesideTheSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(OverlayPlacementBesideTheSelection, PlacesThePanelBelowOrAboveItInsideItsScreen) {
    SimulatedScreens screens;
    screens.setScreens(both, laptop);
    screens.setPointer({2000, 100});

    EXPECT_EQ(OverlayPlacement::origin(screens, card, GetParam().selection), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayPlacementBesideTheSelection,
    testing::Values(
        SelectionCase{"BelowAlignedWithItsLeftEdge", {300, 600, 200, 20}, QPointF(300, 294)},
        // No room below above the dock: above it, clear of its line.
        SelectionCase{"AboveWhenNoRoomBelow", {300, 200, 200, 20}, QPointF(300, 226)},
        // Room on neither side: pushed up from the dock, over the selection.
        SelectionCase{"OverItWhenNoRoomEitherSide", {300, 200, 200, 500}, QPointF(300, 78)},
        SelectionCase{"PulledInsideTheRightEdge", {1300, 600, 100, 20}, QPointF(952, 294)},
        // A selection spanning two screens belongs to the one under its centre.
        SelectionCase{"OnTheScreenUnderItsCentre", {1400, 300, 400, 20}, QPointF(1448, -6)},
        SelectionCase{"OffEveryScreenAndNoMain", {-900, -900, 10, 10}, QPointF(8, 78)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayPlacement, ContentSizeFallsBackToTheDefaultBelowTheMinimums) {
    const std::pair<QSizeF, QSizeF> cases[] = {
        {{150, 100}, {480, 360}},   {{480, 300}, {480, 300}}, {{199.5, 400}, {480, 400}},
        {{480, 159.9}, {480, 360}}, {{200, 160}, {200, 160}},
    };
    for (const auto& [fitting, expected] : cases)
        EXPECT_EQ(OverlayPlacement::contentSize(fitting), expected)
            << fitting.width() << " x " << fitting.height();
}

} // namespace
