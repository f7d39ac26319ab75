#include "link/platform/windows/Win32ScreenMetrics.h"

#include <windows.h>

namespace tavik {

int Win32ScreenMetrics::Width() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int Win32ScreenMetrics::Height() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

ScreenLayout Win32ScreenMetrics::Layout() const
{
    // The primary monitor's top-left corner is the desktop's origin (0, 0);
    // monitors left of or above it have negative coordinates.
    ScreenLayout layout;
    layout.primary = { 0, 0, Width(), Height() };
    layout.desktop = { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    return layout;
}

} // namespace tavik
