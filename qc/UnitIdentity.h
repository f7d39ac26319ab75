#pragma once
// What a unit says about itself, as the checklist compares it with a profile.

#include "link/pen/PenInterface.h"
#include "link/vendor/TabletIdentity.h"

#include <cstdint>
#include <string>

namespace tavik {

struct UnitIdentity {
    std::string vendorId; // four lower-case hex digits, e.g. "256c"
    std::string productId; // four lower-case hex digits
    std::string productName;
    std::string firmware;
    std::string serial;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    std::int32_t maxPressure = 0;
    // The active area in millimetres, when the unit's report descriptor gives its units; 0 unknown.
    double widthMm = 0, heightMm = 0;

    friend bool operator==(const UnitIdentity&, const UnitIdentity&) = default;
};

// `pen`: the pen interface read through its descriptor, when the unit is such a tablet.
UnitIdentity MakeUnitIdentity(const TabletInfo& info, const PenInterface* pen = nullptr);

// "0x256C", "256c" and "256C" all become "256c"; anything else is kept as given.
std::string NormalizeHexId(const std::string& text);

} // namespace tavik
