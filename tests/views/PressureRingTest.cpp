// The pressure ring overlay: first call, the 5 % rule, radius, hiding, redrawing
// over an earlier ring, and the window following a burst of rings.
#include "views/CPressureRingDlg.h"
#include "views/DrawingModes.h"
#include "views/RingStamps.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tavik::test {
namespace {

constexpr ColorRef kBlue = MakeColorRef(0, 0, 255);

// Runs the event loop until the ring's window has taken its latest placement.
void ProcessPosted(const CPressureRingDlg& ring)
{
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ring.PlacementPending(); }));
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
    ProcessPosted(ring);
    EXPECT_FALSE(ring.isVisible());
    EXPECT_EQ(ring.LastDrawnPressure(), 500u);

    ring.UpdateRing(1000, 1000, kBlue, 1.0f, 400, 300);
    ProcessPosted(ring);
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
    ProcessPosted(ring);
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
        ProcessPosted(ring);
        EXPECT_EQ(ring.pos() != lastPos, c.redraws) << c.pressure << " at " << c.x;
        EXPECT_TRUE(ring.isVisible()) << "only a pressure of 0 hides it";
        lastPos = ring.pos();
    }
    EXPECT_EQ(ring.LastDrawnPressure(), 410u);

    ring.UpdateRing(700, 0, kBlue, 1.0f, 100, 100); // no maximum: changes nothing
    ProcessPosted(ring);
    EXPECT_EQ(ring.pos(), lastPos);
    EXPECT_EQ(ring.LastDrawnPressure(), 410u);

    ring.UpdateRing(0, 1000, kBlue, 1.0f, 100, 100);
    ProcessPosted(ring);
    EXPECT_FALSE(ring.isVisible());
}

// The ring a fresh overlay draws for this pressure.
QImage FreshRing(unsigned pressure)
{
    CPressureRingDlg ring;
    ring.UpdateRing(1, 1000, kBlue, 1.0f, 400, 300);
    ring.UpdateRing(pressure, 1000, kBlue, 1.0f, 400, 300);
    return ring.Surface();
}

TEST(PressureRing, EachRingShowsAloneWhateverWasDrawnBefore)
{
    CPressureRingDlg ring;
    ring.UpdateRing(1, 1000, kBlue, 1.0f, 400, 300);
    // Growing and shrinking, so each image is drawn over rings both larger and smaller.
    for (unsigned pressure : { 1000u, 500u, 300u, 900u, 100u, 60u, 1000u, 999u }) {
        ring.UpdateRing(pressure, 1000, kBlue, 1.0f, 400, 300);
        EXPECT_EQ(ring.Surface(), FreshRing(pressure)) << pressure;
    }
}

class MetaCallCounter : public QObject {
public:
    int calls = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

TEST(PressureRing, ABurstOfRingsCostsTheWindowOneCallAndEndsInTheLastState)
{
    CPressureRingDlg ring;
    MetaCallCounter counter;
    ring.installEventFilter(&counter);
    ring.UpdateRing(1, 1000, kBlue, 1.0f, 0, 0);
    for (int i = 0; i < 50; ++i)
        ring.UpdateRing(static_cast<unsigned>(100 + 10 * i), 1000, kBlue, 1.0f, 300 + i, 300);
    ProcessPosted(ring);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(ring.isVisible());
    EXPECT_EQ(ring.pos(), QPoint(300 + 49 - 128, 300 - 128));

    // A lift and a new touch before the window catches up: the last one counts.
    ring.UpdateRing(0, 1000, kBlue, 1.0f, 0, 0);
    ring.UpdateRing(700, 1000, kBlue, 1.0f, 500, 500);
    ProcessPosted(ring);
    EXPECT_TRUE(ring.isVisible());
    EXPECT_EQ(ring.pos(), QPoint(500 - 128, 500 - 128));

    ring.UpdateRing(800, 1000, kBlue, 1.0f, 600, 600);
    ring.UpdateRing(0, 1000, kBlue, 1.0f, 0, 0);
    ProcessPosted(ring);
    EXPECT_FALSE(ring.isVisible());
}

// Rings are stamped from outlines QPainter drew once; each must be exactly what
// QPainter would draw in its colour, and a wiped ring must leave nothing behind.
TEST(PressureRing, StampedOutlinesMatchWhatThePainterDraws)
{
    struct Case {
        int radius;
        QRgb colour;
        bool antialias;
    };
    const Case cases[] = {
        { 127, qRgb(0, 0, 255), true },
        { 63, qRgb(255, 0, 0), true },
        { 40, qRgb(18, 200, 77), true },
        { 7, qRgb(255, 255, 255), true },
        { 90, qRgb(128, 64, 250), false },
    };
    RingStamps stamps(CPressureRingDlg::kSize);
    QImage stamped(CPressureRingDlg::kSize, CPressureRingDlg::kSize, QImage::Format_ARGB32_Premultiplied);
    stamped.fill(Qt::transparent);
    const std::vector<RingPixel>* previous = nullptr;
    for (const Case& c : cases) {
        const QRect ring(128 - c.radius, 128 - c.radius, 2 * c.radius, 2 * c.radius);
        QImage painted(stamped.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            UsePixelCentres(painter);
            painter.setRenderHint(QPainter::Antialiasing, c.antialias);
            painter.setPen(QPen(QColor::fromRgb(c.colour), 1.0));
            painter.drawEllipse(ring);
        }
        if (previous != nullptr)
            RingStamps::Wipe(stamped, *previous);
        previous = &stamps.Outline(ring, 1.0f, c.antialias);
        RingStamps::Stamp(stamped, *previous, c.colour);
        // The same coverage everywhere; where the painter blended overlapping spans
        // in turn its colour may round one step differently.
        int worst = 0;
        for (int y = 0; y < stamped.height(); ++y)
            for (int x = 0; x < stamped.width(); ++x) {
                const QRgb got = stamped.pixel(x, y);
                const QRgb want = painted.pixel(x, y);
                ASSERT_EQ(qAlpha(got), qAlpha(want)) << "radius " << c.radius << " at " << x << "," << y;
                worst = std::max({ worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                    std::abs(qBlue(got) - qBlue(want)) });
            }
        EXPECT_LE(worst, 1) << "radius " << c.radius;
    }
}

} // namespace
} // namespace tavik::test
