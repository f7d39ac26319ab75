#pragma once
// A HID interface of any vendor read through its report descriptor: a pen
// application with X and Y. Finding one among the present interfaces, and what
// its descriptor tells about the tablet (ranges, size, tilt, eraser).

#include "link/hid/DigitizerMap.h"
#include "link/platform/HidPlatform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavik {

struct PenInterface {
    DigitizerMap map;
    bool numbered = false; // reports start with their id byte

    // From the first X, Y and pressure fields of the pen applications.
    std::int32_t maxX = 0, maxY = 0, maxPressure = 0;
    bool hasSize = false; // the descriptor's units give X and Y in millimetres
    double widthMm = 0, heightMm = 0;
    std::optional<RoleField> tiltX, tiltY;
    bool hasEraser = false; // an Eraser or Invert switch
};

// The pen interface a descriptor declares; nullopt when it is malformed or has
// no pen application with X and Y.
std::optional<PenInterface> PenInterfaceFromDescriptor(std::span<const std::uint8_t> descriptor);

// The pen interface at `path`, its descriptor read through the platform; null
// when there is none or the descriptor cannot be read.
std::shared_ptr<const PenInterface> PenInterfaceAt(HidPlatform& platform, const std::string& path);

struct PenInterfaceCandidate {
    std::string path;
    std::shared_ptr<const PenInterface> pen;
};

// Every present interface with a pen interface, in the platform's order.
std::vector<PenInterfaceCandidate> FindPenInterfaces(HidPlatform& platform);

// A value of a field in its physical unit (degrees for tilt) when the
// descriptor gives one, else in logical units.
double PhysicalValue(const RoleField& field, std::int64_t value);

} // namespace tavik
