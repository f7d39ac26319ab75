// The pressure ring overlay: first call, the 5 % rule, radius, hiding.
#include "CPressureRingDlg.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tavik::test {
namespace {

constexpr ColorRef kBlue = MakeColorRef(0, 0, 255);

void ProcessPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool Opaque(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 0;
}

TEST(PressureRing, FirstCallOnlyRemembersThenFullPressureDrawsRadius127)
{
    CPressureRingDlg ring;
    EXPECT_FALSE(ring.isVisible());
    EXPECT_TRUE(ring.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(ring.size(), QSize(256, 256));

    ring.UpdateRing(500, 1000, kBlue, 1.0f, 400, 300);
    ProcessPosted();
    EXPECT_FALSE(ring.isVisible());
    EXPECT_EQ(ring.LastDrawnPressure(), 500u);

    ring.UpdateRing(1000, 1000, kBlue, 1.0f, 400, 300);
    ProcessPosted();
    ASSERT_TRUE(ring.isVisible());
    EXPECT_EQ(ring.pos(), QPoint(400 - 128, 300 - 128));
    const QImage surface = ring.Surface();
    // Radius 127 about (128, 128): the outline touches the square within one pixel.
    EXPECT_TRUE(Opaque(surface, 1, 128));
    EXPECT_TRUE(Opaque(surface, 255, 128));
    EXPECT_TRUE(Opaque(surface, 128, 1));
    EXPECT_FALSE(Opaque(surface, 0, 128));
    EXPECT_FALSE(Opaque(surface, 128, 128)) << "an outline, not a disc";
    EXPECT_FALSE(Opaque(surface, 10, 10)) << "outside the circle the screen shows through";
    EXPECT_EQ(qBlue(surface.pixel(1, 128)), qAlpha(surface.pixel(1, 128)));
}

TEST(PressureRing, RedrawsOnlyAboveFivePercentAndOnChange)
{
    CPressureRingDlg ring;
    ring.UpdateRing(300, 1000, kBlue, 1.0f, 400, 300);
    ring.UpdateRing(500, 1000, kBlue, 1.0f, 400, 300); // radius 63
    ProcessPosted();
    const QImage drawn = ring.Surface();
    ASSERT_TRUE(Opaque(drawn, 128 + 63, 128));

    struct Case {
        unsigned pressure;
        int x;
        bool redraws;
    };
    // Of 8191: 409 is at most 5 %, 410 above.
    const Case cases[] = {
        { 4096, 600, true },
        { 4096, 650, false }, // same pressure: the ring stays where it was
        { 409, 620, false },
        { 410, 640, true },
        { 410, 700, false },
    };
    QPoint lastPos = ring.pos();
    for (const Case& c : cases) {
        ring.UpdateRing(c.pressure, 8191, kBlue, 1.0f, c.x, 300);
        ProcessPosted();
        EXPECT_EQ(ring.pos() != lastPos, c.redraws) << c.pressure << " at " << c.x;
        EXPECT_TRUE(ring.isVisible()) << "only a pressure of 0 hides it";
        lastPos = ring.pos();
    }
    EXPECT_EQ(ring.LastDrawnPressure(), 410u);

    ring.UpdateRing(700, 0, kBlue, 1.0f, 100, 100); // no maximum: changes nothing
    ProcessPosted();
    EXPECT_EQ(ring.pos(), lastPos);
    EXPECT_EQ(ring.LastDrawnPressure(), 410u);

    ring.UpdateRing(0, 1000, kBlue, 1.0f, 100, 100);
    ProcessPosted();
    EXPECT_FALSE(ring.isVisible());
}

} // namespace
} // namespace tavik::test
