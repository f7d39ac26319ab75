#pragma once
// Drives the pointer of an X11 display through the XTest extension: the absolute
// scale 0..65535 covers the default screen.

#include "link/platform/PointerInjector.h"

#include <memory>
#include <mutex>
#include <string>

struct _XDisplay;

namespace tavik {

class XTestPointerInjector final : public PointerInjector {
public:
    // `display` as XOpenDisplay takes it (nullptr: $DISPLAY). nullptr when there is
    // no display or it lacks XTest; `error` then says why.
    static std::unique_ptr<XTestPointerInjector> Create(const char* display, std::string& error);
    ~XTestPointerInjector() override;

    void Inject(const PointerInput& input) override;
    void InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout) override;

private:
    explicit XTestPointerInjector(_XDisplay* display)
        : display_(display)
    {
    }

    std::mutex mutex_;
    _XDisplay* display_; // owned; closed by the destructor
};

} // namespace tavik
