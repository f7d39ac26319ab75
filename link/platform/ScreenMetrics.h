#pragma once
// Where the pen-to-cursor emulation reads the screen it maps the tablet onto.

namespace tavik {

// The primary screen's size in pixels, read at every event.
class ScreenMetrics {
public:
    virtual ~ScreenMetrics() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

} // namespace tavik
