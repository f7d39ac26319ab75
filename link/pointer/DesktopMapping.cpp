/*
 * Maps a 0..65535 position on the primary screen to a desktop pixel, and such a pixel to 0..65535
 * axes across the desktop.
 */
#include "link/pointer/DesktopMapping.h"

#include <algorithm>

namespace tavik {

namespace {

constexpr long kAbsoluteMax = 65535;

// Rounded to nearest, so the emulation's pixel -> 0..65535 conversion comes
// back to the same pixel.
int ToPixel(std::int32_t absolute, int extent)
{
    if (extent <= 0)
        return 0;
    const long a = std::clamp<long>(absolute, 0, kAbsoluteMax);
    // On a width of 1920, pixel 960 arrives as 32767 and comes back as 960; without the rounding
    // term it would be 959. The cap turns 65535 into 1919, not 1920.
    return static_cast<int>(std::min<long>((a * extent + kAbsoluteMax / 2) / kAbsoluteMax, extent - 1));
}

int ToAxis(int pixel, int extent)
{
    // An extent of 1 would divide by zero below.
    if (extent <= 1)
        return 0;
    const long p = std::clamp<long>(pixel, 0, extent - 1);
    // Dividing by extent - 1 puts the last pixel exactly on 65535.
    return static_cast<int>((p * kAbsoluteMax + (extent - 1) / 2) / (extent - 1));
}

} // namespace

bool HasPrimary(const ScreenLayout& layout)
{
    return layout.primary.width > 0 && layout.primary.height > 0 && layout.desktop.width > 0
        && layout.desktop.height > 0;
}

DesktopPixel PrimaryToDesktopPixel(std::int32_t dx, std::int32_t dy, const ScreenLayout& layout)
{
    const ScreenRect& p = layout.primary;
    // With a monitor 1920 wide to the left, desktop.x is -1920 and the primary starts at pixel
    // 1920.
    return { p.x - layout.desktop.x + ToPixel(dx, p.width), p.y - layout.desktop.y + ToPixel(dy, p.height) };
}

DesktopPixel DesktopAxes(DesktopPixel pixel, const ScreenRect& desktop)
{
    return { ToAxis(pixel.x, desktop.width), ToAxis(pixel.y, desktop.height) };
}

} // namespace tavik
