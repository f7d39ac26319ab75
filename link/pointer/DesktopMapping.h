#pragma once
// Places an absolute pointer position, given as 0..65535 across the primary
// screen, on the virtual desktop of several monitors. Both pointer injectors
// address the whole desktop: XTest in root-window pixels, uinput on absolute
// axes that span it.

#include "link/platform/ScreenMetrics.h"

#include <cstdint>

namespace tavik {

struct DesktopPixel {
    int x = 0;
    int y = 0;
};

// The desktop pixel, counted from the desktop's top-left corner.
DesktopPixel PrimaryToDesktopPixel(std::int32_t dx, std::int32_t dy, const ScreenLayout& layout);

// That pixel on absolute axes 0..65535 spanning the whole desktop.
DesktopPixel DesktopAxes(DesktopPixel pixel, const ScreenRect& desktop);

// Whether the layout names a primary screen to map into.
bool HasPrimary(const ScreenLayout& layout);

} // namespace tavik
