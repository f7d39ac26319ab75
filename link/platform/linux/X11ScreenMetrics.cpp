/*
 * Reports the width and height of an X display's default screen over a connection the object owns;
 * the mutex lets several threads share that connection, and Create returns nullptr when it cannot
 * be opened.
 */
#include "link/platform/linux/X11ScreenMetrics.h"

#include <X11/Xlib.h>

namespace tavik {

std::unique_ptr<X11ScreenMetrics> X11ScreenMetrics::Create(const char* display)
{
    Display* d = XOpenDisplay(display);
    return d ? std::unique_ptr<X11ScreenMetrics>(new X11ScreenMetrics(d)) : nullptr;
}

X11ScreenMetrics::~X11ScreenMetrics()
{
    XCloseDisplay(display_);
}

int X11ScreenMetrics::Width() const
{
    std::lock_guard lock(mutex_);
    return DisplayWidth(display_, DefaultScreen(display_));
}

int X11ScreenMetrics::Height() const
{
    std::lock_guard lock(mutex_);
    return DisplayHeight(display_, DefaultScreen(display_));
}

} // namespace tavik
