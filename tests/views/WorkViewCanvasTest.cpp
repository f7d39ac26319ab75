// The canvas: stroke start, the stroke gate, the pressure bar, the value texts.
#include "tests/views/WorkViewFixture.h"

#include "views/ValueUpdateMessage.h"

#include <thread>

namespace tavik::test {
namespace {

TEST_F(WorkViewTest, FirstMoveDrawsSegmentFromPenDownPointInPenColour)
{
    view->OnPenEvent(PenEvent(PenDown, 300, 300, 400));
    EXPECT_TRUE(IsColour(Grab().pixel(300, 300), 255, 255, 255)) << "the PenDown report only sets the start";

    // The colour changes between the down and the move, so the segment must take the colour in
    // force when it is drawn, not the one at pen down.
    view->SetPenColour(QColor(0, 128, 0));
    view->OnPenEvent(PenEvent(PenMove, 400, 300, 400));
    const QImage image = Grab();
    for (int x : { 300, 350, 399 })
        EXPECT_TRUE(IsColour(image.pixel(x, 300), 0, 128, 0)) << x;
    // Two rows below the line must stay white, which bounds the stroke width at this pressure of
    // 400 out of 1000.
    EXPECT_TRUE(IsColour(image.pixel(350, 302), 255, 255, 255));

    view->Clear();
    EXPECT_TRUE(IsColour(Grab().pixel(350, 300), 255, 255, 255)) << "the clear command wipes strokes";
}

TEST_F(WorkViewTest, StrokesDrawnOnDispatcherThreadReachTheScreenAfterPosting)
{
    std::thread dispatcher([this] {
        view->OnPenEvent(PenEvent(PenDown, 300, 250, 500));
        for (int x = 301; x <= 360; ++x)
            view->OnPenEvent(PenEvent(PenMove, x, 250, 500));
    });
    // Joining first means all 61 events have been handled, so one ProcessPosted is enough to bring
    // the strokes and the last value text to the widgets.
    dispatcher.join();
    ProcessPosted();
    const QImage image = Grab();
    EXPECT_TRUE(IsColour(image.pixel(330, 250), 255, 0, 0));
    // Pressure is padded to four characters, so 500 gets one leading space.
    EXPECT_EQ(Text(IDC_PRESSURE_VALUE), QStringLiteral(" 500"));
}

TEST_F(WorkViewTest, PointsOnRightOrBottomEdgeAreOutsideTheCanvas)
{
    struct Case {
        QPoint to;
        bool draws;
    };
    // Valid canvas points run from 0 to 599 across and 0 to 399 down, so each edge is tried at its
    // first outside and last inside value.
    const Case cases[] = { { { kWidth, 200 }, false }, { { 300, kHeight }, false }, { { kWidth - 1, 200 }, true },
        { { 300, kHeight - 1 }, true } };
    for (const Case& c : cases) {
        view->Clear();
        // Taken after Clear, so any difference comes from this row's two events alone.
        const QImage before = view->LayerCopy();
        view->OnPenEvent(PenEvent(PenDown, 300, 200, 500));
        view->OnPenEvent(PenEvent(PenMove, c.to.x(), c.to.y(), 500));
        EXPECT_EQ(view->LayerCopy() != before, c.draws) << c.to.x() << "," << c.to.y();
        // A negative height means no bar. In the rows that do not draw it must still be negative
        // although the PenDown at (300, 200) lies inside, so the down report may not set the bar
        // either.
        EXPECT_EQ(view->PressureBar().BarHeight() >= 0, c.draws) << "the bar changes only inside the gate";
        view->OnPenEvent(PenEvent(Hover, 300, 200, 0));
    }
}

TEST_F(WorkViewTest, OutsidePointIsRememberedClampedAndStartsTheReEntrySegment)
{
    view->PinScreen(QSize(kWidth, kHeight), QPoint(100, 0)); // canvas starts 100 px right of the screen edge
    view->OnPenEvent(PenEvent(PenDown, 50, 200, 500)); // canvas x -50: outside, remembered as 0
    // Tablet x 160 is screen x 160 * 600 / 600 = 160, less the canvas offset of 100, which gives
    // 60. The segment therefore runs from the remembered (0, 200) to (60, 200).
    view->OnPenEvent(PenEvent(PenMove, 160, 200, 500)); // canvas x 60
    const QImage image = Grab();
    EXPECT_TRUE(IsColour(image.pixel(0, 200), 255, 0, 0));
    EXPECT_TRUE(IsColour(image.pixel(30, 200), 255, 0, 0));
}

TEST_F(WorkViewTest, UnfilledDeviceRecordDrawsNothing)
{
    // Replaces the record that SetUp filled in. Both points below lie on the canvas, so the empty
    // record is the only reason for nothing to be drawn.
    view->ShowDeviceInfo(TabletInfo {});
    const QImage before = view->LayerCopy();
    view->OnPenEvent(PenEvent(PenDown, 300, 200, 500));
    view->OnPenEvent(PenEvent(PenMove, 310, 200, 500));
    EXPECT_EQ(view->LayerCopy(), before);
    EXPECT_EQ(view->PressureBar().BarHeight(), -1);
}

TEST_F(WorkViewTest, PressureBarIsMagentaInTheRightmostPixels)
{
    view->OnPenEvent(PenEvent(PenDown, 300, 200, 250));
    view->OnPenEvent(PenEvent(PenMove, 301, 200, 250));
    // The bordered bar's client area is the canvas height less its 1-pixel border.
    const int client = kHeight - 2;
    // Pressure 250 of 1000 is a quarter: 0.25 * 398 = 99.5, cut to 99 rows.
    const int bar = static_cast<int>(0.25f * client);
    const QImage image = Grab();
    const int x = kWidth - 2;
    int magenta = 0;
    for (int y = 1; y <= client; ++y)
        magenta += IsColour(image.pixel(x, y), 255, 0, 255) ? 1 : 0;
    EXPECT_EQ(magenta, bar);
    // The bar grows from the bottom. With 99 of rows 1 to 398 filled, the top magenta row is 398 -
    // 99 + 1 = 300 and row 299 is still white.
    EXPECT_TRUE(IsColour(image.pixel(x, client - bar + 1), 255, 0, 255));
    EXPECT_TRUE(IsColour(image.pixel(x, client - bar), 255, 255, 255));
    // Row 350 is inside the magenta rows, so white at column 594 can only mean that the bar starts
    // further right, at column 595.
    EXPECT_TRUE(IsColour(image.pixel(kWidth - 6, 350), 255, 255, 255)) << "the bar is 5 pixels wide";

    view->Clear();
    EXPECT_TRUE(IsColour(Grab().pixel(x, 350), 255, 255, 255)) << "blank after a repaint";
}

TEST_F(WorkViewTest, ValueTextsChangeAtMostOncePer30Milliseconds)
{
    struct Step {
        std::uint32_t advance;
        int pressure;
        const char* shown;
    };
    // The first event always passes: the text clock starts at 0.
    const Step steps[]
        = { { 0, 50, "  50" }, { 30, 60, "  50" }, { 1, 70, "  70" }, { 31, 80, "  80" }, { 10, 90, "  80" } };
    for (const Step& s : steps) {
        // The view's clock reads this fixture member, so adding to it is what moves time forward.
        now += s.advance;
        view->OnPenEvent(PenEvent(Hover, 1234, 56, s.pressure));
        ProcessPosted();
        EXPECT_EQ(Text(IDC_PRESSURE_VALUE), QString::fromLatin1(s.shown)) << "at +" << s.advance;
    }
    EXPECT_EQ(Text(IDC_X_VALUE), QStringLiteral(" 1234")) << "hidden X and Y are kept up to date";
    EXPECT_EQ(Text(IDC_Y_VALUE), QStringLiteral("   56"));
    EXPECT_FALSE(view->Control(IDC_X_VALUE)->isVisible());
    EXPECT_TRUE(view->Control(IDC_PRESSURE_VALUE)->isVisible());
}

TEST_F(WorkViewTest, ValueUpdateForAnotherControlChangesNothing)
{
    // postEvent takes ownership of the message, so the test must not delete it. Posted events are
    // delivered in order, so once the Y text has changed, the hint message has been handled too.
    QCoreApplication::postEvent(view.get(), new ValueUpdateMessage(IDC_HINT, QStringLiteral("x")));
    QCoreApplication::postEvent(view.get(), new ValueUpdateMessage(IDC_Y_VALUE, QStringLiteral("  77")));
    ProcessPosted();
    EXPECT_NE(Text(IDC_HINT), QStringLiteral("x"));
    EXPECT_EQ(Text(IDC_Y_VALUE), QStringLiteral("  77"));
}

} // namespace
} // namespace tavik::test
