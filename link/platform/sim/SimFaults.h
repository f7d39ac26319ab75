#pragma once
// Faults the simulated tablet can be given, so that faulty units can be recorded on demand.

#include "link/platform/sim/SimGuidedScript.h"
#include "link/platform/sim/SimScript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct SimFaults {
    std::vector<int> deadKeys; // express keys (1..8) that never report
    int pressureCapPercent = 100; // the pressure never rises above this share of the maximum
    int stallMs = 0; // once per pass of the script, mid-stroke, no report for this long
    std::optional<std::uint16_t> productId; // reported instead of the tablet's own
    std::optional<int> reportsPerSecond; // reported at this rate instead of the tablet's own
    std::vector<int> deadBarrels; // barrel buttons (1..3) that never report
    int deadWheelStep = 0; // +1: the wheel never steps up, -1: never down, 0: both ways work
    SimPen pen; // how the pen behaves under the measuring steps
    bool guided = false; // a simulated operator works the measuring steps before the demonstration

    bool Any() const
    {
        return !deadKeys.empty() || pressureCapPercent < 100 || stallMs > 0 || productId || reportsPerSecond
            || !deadBarrels.empty() || deadWheelStep != 0 || !(pen == SimPen {}) || guided;
    }
};

// Reads a comma-separated list such as "key-dead=3,pressure-cap=70,stall-ms=400,product-id=0x1234,rate=100,
// barrel-dead=1,wheel-dead=down", and for the measuring steps "guided,noise-mm=0.3,bow-mm=1,curve=linear,
// activation-g=30,hover-mm=4.5,ghosts=2,duplicates=2,backwards=2,targets=16,tap-mm=1,eraser=dead"
// into `faults` (adding to what it holds). False with a message naming the entry on anything else.
bool ParseSimFaults(std::string_view text, SimFaults& faults, std::string& error);

// The script with the dead keys' and barrel buttons' bits cleared, the pen's pressure
// capped, the wheel's steps the dead way taken out and the ghost reports thrown in.
std::vector<SimReport> ApplySimFaults(
    std::vector<SimReport> script, const SimFaults& faults, const SimGeometry& geometry);

} // namespace tavik
