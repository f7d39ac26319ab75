#include "views/CompositorProbe.h"

#include <QGuiApplication>

#include <string>

#ifndef _WIN32
// After Qt: Xlib defines macros (Bool, None, ...) that clash with Qt's names.
#include <X11/Xlib.h>
#endif

namespace tavik {

bool CompositingManagerRunning()
{
#ifdef _WIN32
    // The desktop window manager composes every window (always on since Windows 8).
    return true;
#else
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return true;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return selection != 0 && XGetSelectionOwner(display, selection) != 0;
#endif
}

} // namespace tavik
