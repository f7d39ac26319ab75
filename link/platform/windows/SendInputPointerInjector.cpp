#include "link/platform/windows/SendInputPointerInjector.h"

#include "link/pointer/DesktopMapping.h"

#include <windows.h>

namespace tavik {

namespace {

void Send(DWORD flags, LONG dx, LONG dy)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

} // namespace

void SendInputPointerInjector::Inject(const PointerInput& input)
{
    // PointerInput's flags are the MOUSEEVENTF_ values; 0..65535 is the primary screen.
    Send(input.flags, input.dx, input.dy);
}

void SendInputPointerInjector::InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout)
{
    if (!(input.flags & PointerInput::Absolute) || !(input.flags & PointerInput::Move) || !HasPrimary(layout)) {
        Inject(input);
        return;
    }
    // The position belongs on the primary screen; MOUSEEVENTF_VIRTUALDESK spreads
    // 0..65535 over every monitor, so it is placed there first.
    const DesktopPixel axes = DesktopAxes(PrimaryToDesktopPixel(input.dx, input.dy, layout), layout.desktop);
    Send(input.flags | MOUSEEVENTF_VIRTUALDESK, axes.x, axes.y);
}

} // namespace tavik
