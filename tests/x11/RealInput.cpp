#include "tests/x11/RealInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavik::test {

RealInput::RealInput(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str()))
{
}

RealInput::~RealInput()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void RealInput::flush()
{
    // XSync, not XFlush: the server has taken the events when this returns.
    XSync(display_, False);
}

void RealInput::MoveTo(QPoint global)
{
    // By way of a neighbouring pixel: a pointer already at the target would move
    // nowhere, and the window under it would see no motion to hover on.
    XTestFakeMotionEvent(display_, -1, global.x() + 1, global.y() + 1, CurrentTime);
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    flush();
}

void RealInput::Press(int button)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    flush();
}

void RealInput::Release(int button)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    flush();
}

void RealInput::Click(QPoint global, int button)
{
    MoveTo(global);
    Press(button);
    Release(button);
}

void RealInput::Key(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    flush();
}

void RealInput::CloseBox(unsigned long window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from the user, through a pager or a button
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush();
}

} // namespace tavik::test
