#include "link/platform/linux/XTestPointerInjector.h"

#include "link/pointer/DesktopMapping.h"

#include <algorithm>

// Taken before the X headers, which define a macro named Absolute.
namespace {
constexpr std::uint32_t kMove = tavik::PointerInput::Move;
constexpr std::uint32_t kAbsolute = tavik::PointerInput::Absolute;
constexpr std::uint32_t kLeftDown = tavik::PointerInput::LeftDown;
constexpr std::uint32_t kLeftUp = tavik::PointerInput::LeftUp;
} // namespace

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavik {

namespace {

constexpr long kAbsoluteMax = 65535;

// The pixel an absolute coordinate stands for, rounded to nearest so that the
// emulation's pixel -> 0..65535 conversion comes back to the same pixel.
int ToPixel(std::int32_t absolute, int extent)
{
    const long a = std::clamp<long>(absolute, 0, kAbsoluteMax);
    return static_cast<int>(std::min<long>((a * extent + kAbsoluteMax / 2) / kAbsoluteMax, extent - 1));
}

} // namespace

std::unique_ptr<XTestPointerInjector> XTestPointerInjector::Create(const char* display, std::string& error)
{
    Display* d = XOpenDisplay(display);
    if (!d) {
        error = "no X display";
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(d);
        error = "the X display has no XTest extension";
        return nullptr;
    }
    return std::unique_ptr<XTestPointerInjector>(new XTestPointerInjector(d));
}

XTestPointerInjector::~XTestPointerInjector()
{
    XCloseDisplay(display_);
}

void XTestPointerInjector::Inject(const PointerInput& input)
{
    InjectOnDesktop(input, {});
}

void XTestPointerInjector::InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout)
{
    std::lock_guard lock(mutex_);
    const int screen = DefaultScreen(display_);
    if ((input.flags & kMove) && (input.flags & kAbsolute)) {
        // Root-window pixels cover every monitor; the position belongs on the primary one.
        const DesktopPixel at = HasPrimary(layout) ? PrimaryToDesktopPixel(input.dx, input.dy, layout)
                                                   : DesktopPixel { ToPixel(input.dx, DisplayWidth(display_, screen)),
                                                         ToPixel(input.dy, DisplayHeight(display_, screen)) };
        XTestFakeMotionEvent(display_, screen, at.x, at.y, CurrentTime);
    }
    if (input.flags & kLeftDown)
        XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    if (input.flags & kLeftUp)
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    // A round trip, so the pointer has moved when Inject returns and a slow
    // server pushes back on the reader instead of queueing without bound.
    XSync(display_, False);
}

} // namespace tavik
