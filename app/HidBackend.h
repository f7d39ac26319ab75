#pragma once
// Chooses the HID platform the program runs on: the simulated tablet when asked
// for, else the backend chosen at build time (TAVIK_HID_BACKEND).

#include "link/platform/HidPlatform.h"
#include "link/platform/PointerInjector.h"
#include "link/platform/sim/SimFaults.h"

#include <memory>
#include <string>

namespace tavik {

struct HidBackendChoice {
    std::shared_ptr<HidPlatform> platform;
    // Where the pen-to-cursor emulation moves the pointer; null keeps it idle.
    // The simulated tablet never drives the real pointer.
    std::shared_ptr<PointerInjector> injector;
    bool simulated = false;
    std::string note; // one line for the user when the choice differs from the request
};

// `faults` make the simulated tablet a faulty unit; `standardPen` picks the
// standards-based simulated pen tablet over the vendor one.
HidBackendChoice MakeHidBackend(bool simulate, const SimFaults& faults = {}, bool standardPen = false);

// A replay of the recording at `path`; false with a one-line reason when the
// file cannot be read or holds a malformed line.
bool MakeReplayBackend(const std::string& path, double speed, bool loop, HidBackendChoice& choice, std::string& error);

} // namespace tavik
