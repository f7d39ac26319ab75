/*
 * Asks the X server for a window's WM_STATE property, which the window manager sets on windows it
 * manages, and maps it to an enum. Without an X11 connection the answer is NotX11.
 */
#include "app/WindowManagerState.h"

#include <QGuiApplication>
#include <QWidget>

#ifndef _WIN32
// After Qt: Xlib defines macros (Bool, None, ...) that clash with Qt's names.
#include <X11/Xlib.h>
#endif

namespace tavik {

WindowManagerState WindowManagerStateOf(const QWidget& window)
{
#ifdef _WIN32
    static_cast<void>(window);
    return WindowManagerState::NotX11;
#else
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return WindowManagerState::NotX11;
    // Must come before winId(), which would create the native window as a side effect.
    if (!window.testAttribute(Qt::WA_WState_Created))
        return WindowManagerState::Unmanaged; // no X window yet
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        display, window.winId(), wmState, 0, 1, False, wmState, &type, &format, &count, &after, &data);
    // Matches no case below, so a missing or malformed property counts as Unmanaged.
    long state = -1;
    if (status == Success && data != nullptr && format == 32 && count == 1)
        state = *reinterpret_cast<const long*>(data);
    if (data != nullptr)
        XFree(data);
    switch (state) {
    case 0:
        return WindowManagerState::Withdrawn;
    case 1:
        return WindowManagerState::Normal;
    case 3:
        return WindowManagerState::Iconic;
    default:
        return WindowManagerState::Unmanaged;
    }
#endif
}

} // namespace tavik
