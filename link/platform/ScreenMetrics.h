#pragma once
// Where the pen-to-cursor emulation reads the screen it maps the tablet onto.

namespace tavik {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The primary screen and the virtual desktop that holds it (every monitor
// together), both in the desktop's pixels.
struct ScreenLayout {
    ScreenRect primary;
    ScreenRect desktop;
};

// The primary screen's size in pixels, read at every event.
class ScreenMetrics {
public:
    virtual ~ScreenMetrics() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Where the primary screen lies on the desktop; unless told otherwise, it is
    // the whole desktop.
    virtual ScreenLayout Layout() const
    {
        const ScreenRect whole { 0, 0, Width(), Height() };
        return { whole, whole };
    }
};

} // namespace tavik
