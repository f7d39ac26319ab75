// The drawing modes: line width, dot radius, the ring hand-over.
#include "tests/views/WorkViewFixture.h"

#include "views/DrawingModes.h"

#include <QTest>

namespace tavik::test {
namespace {

// Counts the red pixels among n points, starting at from and moving by step. All the points must
// lie inside the image.
int CountTouched(const QImage& image, QPoint from, QPoint step, int n)
{
    int touched = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint p = from + i * step;
        // White has green 255 and is left out, while full red and the paler pixels of a smoothed
        // edge count. The red bound keeps dark pixels out.
        touched += qGreen(image.pixel(p)) < 250 && qRed(image.pixel(p)) > 200 ? 1 : 0;
    }
    return touched;
}

TEST_F(WorkViewTest, PressureLineWidthFollowsPressure)
{
    view->SetDrawMode(DrawModePressureLine);
    struct Case {
        int pressure;
        int width;
    };
    // Width grows with pressure up to the line width of 6, so half pressure gives 3.
    for (const Case& c : { Case { kMaxPressure, 6 }, Case { kMaxPressure / 2, 3 } }) {
        view->Clear();
        view->OnPenEvent(PenEvent(PenDown, 300, 200, c.pressure));
        view->OnPenEvent(PenEvent(PenMove, 400, 200, c.pressure));
        const QImage image = Grab();
        // Scans down x = 350, halfway along the line and clear of its caps.
        EXPECT_EQ(CountTouched(image, QPoint(350, 190), QPoint(0, 1), 20), c.width) << c.pressure;
        // A cap reaches half the width past x = 400: 3 pixels at width 6, but only 1.5 at width 3,
        // too short for the probe at 402.
        if (c.width == 6) {
            EXPECT_TRUE(IsColour(image.pixel(402, 200), 255, 0, 0)) << "round caps reach beyond the end point";
        }
        view->OnPenEvent(PenEvent(Hover, 0, 0, 0));
    }
}

TEST_F(WorkViewTest, PressureZeroDrawsNothingButMovesTheStart)
{
    for (int mode : { DrawModeSingleLine, DrawModePressureLine, DrawModeDots }) {
        view->SetDrawMode(mode);
        view->Clear();
        const QImage before = view->LayerCopy();
        view->OnPenEvent(PenEvent(PenDown, 300, 200, 0));
        view->OnPenEvent(PenEvent(PenMove, 350, 200, 0));
        EXPECT_EQ(view->LayerCopy(), before) << mode;
        // The stroke must run from 350 to 360. Had the move without pressure not shifted the
        // start, it would begin at 300 and colour the pixel at 340.
        view->OnPenEvent(PenEvent(PenMove, 360, 200, 500));
        // Dots are exempt: pressure 500 gives radius 2, so the dot at 360 does not reach 355.
        EXPECT_TRUE(IsColour(Grab().pixel(355, 200), 255, 0, 0) || mode == DrawModeDots) << mode;
        EXPECT_TRUE(IsColour(Grab().pixel(340, 200), 255, 255, 255)) << mode;
        view->OnPenEvent(PenEvent(Hover, 0, 0, 0));
    }
}

TEST_F(WorkViewTest, SingleLineIsOnePixelWideAtAnyPressure)
{
    // No mode is set, so this also relies on single line being the view's initial mode. Full
    // pressure is used because a pressure line would be 6 wide there.
    view->OnPenEvent(PenEvent(PenDown, 300, 200, kMaxPressure));
    view->OnPenEvent(PenEvent(PenMove, 400, 200, kMaxPressure));
    EXPECT_EQ(CountTouched(Grab(), QPoint(350, 190), QPoint(0, 1), 20), 1);
}

TEST_F(WorkViewTest, DotRadiusFollowsTheTable)
{
    view->SetDrawMode(DrawModeDots);
    struct Case {
        int pressure; // of 1000, line width 6
        int radius;
    };
    // t = integer part of p / M * 6; radius (t + 2) / 2.
    const Case cases[] = { { 100, 1 }, { 200, 1 }, { 340, 2 }, { 500, 2 }, { 1000, 4 } };
    // Both steps round down. For 340, 340 / 1000 * 6 = 2.04 gives t = 2 and radius 2; for 500, t =
    // 3 and 5 / 2 also gives 2. The light 100 has t = 0 and still gets radius 1.
    for (const Case& c : cases) {
        EXPECT_EQ(DotRadius(static_cast<std::uint16_t>(c.pressure), kMaxPressure, 6), c.radius) << c.pressure;
        view->Clear();
        view->OnPenEvent(PenEvent(PenDown, 250, 200, c.pressure));
        view->OnPenEvent(PenEvent(PenMove, 300, 200, c.pressure));
        const QImage image = Grab();
        EXPECT_TRUE(IsColour(image.pixel(300, 200), 255, 0, 0)) << c.pressure;
        // Halfway between the two pen points, where a line would have passed.
        EXPECT_TRUE(IsColour(image.pixel(275, 200), 255, 255, 255)) << "the from point is not used";
        // The filled circle is centred on the pixel: 2r + 1 pixels across are touched.
        EXPECT_EQ(CountTouched(image, QPoint(290, 200), QPoint(1, 0), 21), 2 * c.radius + 1) << c.pressure;
        view->OnPenEvent(PenEvent(Hover, 0, 0, 0));
    }
}

TEST_F(WorkViewTest, RingModeDrawsOnlyTheOverlayAndTheBar)
{
    view->SetDrawMode(DrawModeRing);
    view->PinScreen(QSize(kWidth, kHeight), QPoint(1000, 500));
    const QImage before = view->LayerCopy();
    view->OnPenEvent(PenEvent(PenDown, 1300, 700, 400));
    view->OnPenEvent(PenEvent(PenMove, 1300, 700, 400)); // first ring call: only remembers 400
    view->OnPenEvent(PenEvent(PenMove, 1310, 710, 800));
    ProcessPosted();
    // The ring is placed some time after the event, so its position and visibility can be read
    // only once nothing is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Ring().PlacementPending(); }));
    EXPECT_EQ(view->LayerCopy(), before);
    EXPECT_GT(view->PressureBar().BarHeight(), 0);
    EXPECT_TRUE(view->Ring().isVisible());
    // pos() is the top left corner, 1310 - 128 = 1182 and 710 - 128 = 582.
    EXPECT_EQ(view->Ring().pos(), QPoint(1310 - 128, 710 - 128)) << "centred on the screen point";
    // Same point without pressure: the ring must disappear even though the pen has not moved.
    view->OnPenEvent(PenEvent(PenMove, 1310, 710, 0));
    ProcessPosted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Ring().PlacementPending(); }));
    EXPECT_FALSE(view->Ring().isVisible());
}

} // namespace
} // namespace tavik::test
