#pragma once
// The default screen's size of an X11 display, read anew at every call.

#include "link/platform/ScreenMetrics.h"

#include <memory>
#include <mutex>

struct _XDisplay;

namespace tavik {

class X11ScreenMetrics final : public ScreenMetrics {
public:
    // nullptr when the display cannot be opened (nullptr: $DISPLAY).
    static std::unique_ptr<X11ScreenMetrics> Create(const char* display = nullptr);
    ~X11ScreenMetrics() override;

    int Width() const override;
    int Height() const override;

private:
    explicit X11ScreenMetrics(_XDisplay* display)
        : display_(display)
    {
    }

    mutable std::mutex mutex_;
    _XDisplay* display_; // owned; closed by the destructor
};

} // namespace tavik
