/*
 * Checks the two steps that place a pen on the desktop. PrimaryToDesktopPixel turns a 0..65535
 * position into a pixel of the primary monitor, and DesktopAxes turns such a pixel into a 0..65535
 * position over the whole desktop. One table of monitor layouts drives both steps, and each row is
 * checked at the corners, at the centre and out of range.
 */
#include "link/pointer/DesktopMapping.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

// The pen's corners and centre land on the primary monitor wherever it sits
// among the others: in root-window pixels (XTest) and on axes spanning the
// whole desktop (uinput).
TEST(DesktopMapping, PenCoversThePrimaryMonitorOnly)
{
    struct Case {
        const char* name;
        ScreenLayout layout;
        DesktopPixel topLeft, bottomRight, centre; // desktop pixels
        // Axis values are rounded to nearest over the last pixel index: in the second row x is
        // 1919 * 65535 / 4479 = 28078 and y is 1079 * 65535 / 1439 = 49139.87, so 49140.
        DesktopPixel topLeftAxes, bottomRightAxes; // 0..65535 over the desktop
    } const cases[] = {
        { "single monitor", { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 } }, { 0, 0 }, { 1919, 1079 }, { 960, 540 },
            { 0, 0 }, { 65535, 65535 } },
        { "primary left of a wider one", { { 0, 0, 1920, 1080 }, { 0, 0, 4480, 1440 } }, { 0, 0 }, { 1919, 1079 },
            { 960, 540 }, { 0, 0 }, { 28078, 49140 } },
        { "primary right of another", { { 2560, 0, 1920, 1080 }, { 0, 0, 4480, 1440 } }, { 2560, 0 }, { 4479, 1079 },
            { 3520, 540 }, { 37457, 0 }, { 65535, 49140 } },
        { "primary below another", { { 0, 1440, 1920, 1080 }, { 0, 0, 2560, 2520 } }, { 0, 1440 }, { 1919, 2519 },
            { 960, 1980 }, { 0, 37463 }, { 49145, 65535 } },
        { "primary not at the desktop's corner", { { 1000, 300, 1280, 1024 }, { 0, 0, 3560, 1440 } }, { 1000, 300 },
            { 2279, 1323 }, { 1640, 812 }, { 18414, 13663 }, { 41965, 60252 } },
        { "desktop origin not at 0,0", { { 0, 0, 1920, 1080 }, { -1280, 0, 3200, 1080 } }, { 1280, 0 }, { 3199, 1079 },
            { 2240, 540 }, { 26222, 0 }, { 65535, 65535 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(HasPrimary(c.layout));
        const auto check = [&](std::int32_t dx, std::int32_t dy, DesktopPixel pixel) {
            const auto got = PrimaryToDesktopPixel(dx, dy, c.layout);
            EXPECT_EQ(got.x, pixel.x) << dx << "," << dy;
            EXPECT_EQ(got.y, pixel.y) << dx << "," << dy;
        };
        check(0, 0, c.topLeft);
        check(65535, 65535, c.bottomRight);
        check(32767, 32767, c.centre);
        check(-5, 70000, { c.topLeft.x, c.bottomRight.y }); // out of range stays on the primary

        // The axes are computed from the table's pixels, not from the results above, so an error
        // in the first step does not also show up as one here.
        const auto axesTopLeft = DesktopAxes(c.topLeft, c.layout.desktop);
        const auto axesBottomRight = DesktopAxes(c.bottomRight, c.layout.desktop);
        EXPECT_EQ(axesTopLeft.x, c.topLeftAxes.x);
        EXPECT_EQ(axesTopLeft.y, c.topLeftAxes.y);
        EXPECT_EQ(axesBottomRight.x, c.bottomRightAxes.x);
        EXPECT_EQ(axesBottomRight.y, c.bottomRightAxes.y);
    }
    // A layout with no sizes filled in has no primary monitor to map onto.
    EXPECT_FALSE(HasPrimary({}));
}

} // namespace
} // namespace tavik
