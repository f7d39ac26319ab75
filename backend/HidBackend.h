#pragma once
// Chooses the HID platform the program runs on: a replay of a recording, the
// simulated tablet, or else the backend chosen at build time
// (TAVIK_HID_BACKEND). Both entry points, the window and the headless
// recorder, choose through ChooseHidBackend; a new backend is added there.

#include "link/platform/HidPlatform.h"
#include "link/platform/PointerInjector.h"
#include "link/platform/sim/SimFaults.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tavik {

// The start options that choose the tablet.
struct BackendRequest {
    bool simulate = false; // run on a simulated tablet
    bool simulatePen = false; // ... the standards-based pen tablet instead of the vendor one
    SimFaults simFaults; // ... the vendor one as a faulty unit
    std::string replayPath; // run on a replay of this recording instead of a tablet
    double replaySpeed = 1.0;
    bool replayLoop = false;
};

struct HidBackendChoice {
    std::shared_ptr<HidPlatform> platform;
    // Where the pen-to-cursor emulation moves the pointer; null keeps it idle.
    // The simulated tablet never drives the real pointer.
    std::shared_ptr<PointerInjector> injector;
    bool simulated = false;
    std::string note; // one line for the user when the choice differs from the request
};

// The backend `request` asks for. Writes the choice's note, or the one-line
// reason it failed (an unreadable or malformed replay), to `diagnostics`;
// false when it failed.
bool ChooseHidBackend(const BackendRequest& request, HidBackendChoice& choice, std::FILE* diagnostics);

// `faults` make the simulated tablet a faulty unit; `standardPen` picks the
// standards-based simulated pen tablet over the vendor one.
HidBackendChoice MakeHidBackend(bool simulate, const SimFaults& faults = {}, bool standardPen = false);

// A replay of the recording at `path`; false with a one-line reason when the
// file cannot be read or holds a malformed line.
bool MakeReplayBackend(const std::string& path, double speed, bool loop, HidBackendChoice& choice, std::string& error);

} // namespace tavik
