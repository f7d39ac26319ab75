#pragma once
// Chooses the HID platform the program runs on: the simulated tablet when asked
// for (or when no real backend is built), else the Linux backend.

#include "link/PointerInjector.h"
#include "link/platform/HidPlatform.h"

#include <memory>
#include <string>

namespace tavik {

struct HidBackendChoice {
    std::shared_ptr<HidPlatform> platform;
    // Where the pen-to-cursor emulation moves the pointer; null keeps it idle.
    // The simulated tablet never drives the real pointer.
    std::shared_ptr<PointerInjector> injector;
    bool simulated = false;
    std::string note;  // one line for the user when the choice differs from the request
};

HidBackendChoice MakeHidBackend(bool simulate);

}  // namespace tavik
