// Corner targets: idle, pressed and released colours, edges, the switch.
#include "tests/views/WorkViewFixture.h"

#include <QTest>

namespace tavik::test {
namespace {

// Pale red, the fill of a target that is not pressed.
bool IsIdle(QRgb p)
{
    return IsColour(p, 255, 190, 190);
}
bool IsRed(QRgb p)
{
    return IsColour(p, 255, 0, 0);
}

// Targets are numbered from 0 in the order of the probes, three to a corner, so (59, 5) lies in
// target 2 and (77, 390) in target 8.
TEST_F(WorkViewTest, CornerTargetsTurnRedOnPressAndIdleOnRelease)
{
    view->SetCornerTest(1);
    QImage image = Grab();
    // One probe inside each target: top left, top right, bottom left, bottom right.
    const QPoint probes[]
        = { { 5, 5 }, { 25, 5 }, { 59, 5 }, { kWidth - 50, 5 }, { kWidth - 30, 5 }, { kWidth - 10, 5 }, { 5, 390 },
              { 30, 390 }, { 77, 390 }, { kWidth - 60, 390 }, { kWidth - 40, 390 }, { kWidth - 10, 390 } };
    for (const QPoint& p : probes)
        EXPECT_TRUE(IsIdle(image.pixel(p))) << p.x() << "," << p.y();
    EXPECT_TRUE(IsColour(image.pixel(19, 5), 255, 255, 255)) << "2-pixel gap";
    EXPECT_TRUE(IsColour(image.pixel(79, 390), 255, 255, 255)) << "target 8 is 26 wide";

    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(59, 17)); // last pixel of target 2
    // A grab is a snapshot, so a new one is needed after each mouse action.
    image = Grab();
    EXPECT_TRUE(IsRed(image.pixel(40, 0)));
    EXPECT_TRUE(IsIdle(image.pixel(25, 5)));
    // The release lands far from the target and must still end the press.
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(IsIdle(Grab().pixel(40, 0)));

    // Right and bottom edges are exclusive: target 2 ends at x = 59 and the top row at y = 17, so
    // x = 60 and y = 18 already miss.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(60, 5)); // right edge: outside
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(30, 18)); // bottom edge: outside
    image = Grab();
    for (const QPoint& p : probes)
        EXPECT_TRUE(IsIdle(image.pixel(p))) << p.x() << "," << p.y();
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(60, 5));
}

TEST_F(WorkViewTest, CornerTargetsStayAwayWhileSwitchedOff)
{
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    // This point lies inside target 1 and would be pale red if the targets were drawn.
    EXPECT_TRUE(IsColour(Grab().pixel(30, 5), 255, 255, 255));

    view->SetCornerTest(1);
    view->resize(500, 300);
    view->Clear();
    // Ten pixels in from both edges of the 500 x 300 view.
    EXPECT_TRUE(IsIdle(Grab().pixel(490, 290))) << "bottom-right target follows the new size";
    view->SetCornerTest(0);
    // Switching off is enough to remove the targets; no Clear() comes in between.
    EXPECT_TRUE(IsColour(Grab().pixel(30, 5), 255, 255, 255));
}

} // namespace
} // namespace tavik::test
