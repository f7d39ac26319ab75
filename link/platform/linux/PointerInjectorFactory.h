#pragma once
// Picks how pen-to-cursor emulation reaches the system pointer: uinput when
// /dev/uinput can be used, XTest on an X11 display otherwise.

#include "link/platform/PointerInjector.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace tavik {

struct PointerInjectorOptions {
    std::string uinputPath = "/dev/uinput";
    const char* display = nullptr; // as XOpenDisplay takes it; nullptr: $DISPLAY
    std::ostream* diagnostics = nullptr; // default: std::cerr
};

// nullptr when neither way works; one line on the diagnostics stream then says
// that emulation stays off and why.
std::unique_ptr<PointerInjector> CreatePointerInjector(const PointerInjectorOptions& options = {});

} // namespace tavik
