#pragma once
// One input report as the reader met it: when it was read, whether it was already waiting
// (the reader came back late, so its stamp is not when the unit sent it), and whether the
// pen was in range after it. The QC station judges a unit's timing from these, report by
// report, whatever the report held.

#include <cstdint>

namespace tavik {

struct ReportArrival {
    std::int64_t stampUs = 0; // steady clock, microseconds: the same stamp as the report's events
    bool late = false; // already waiting when the read began
    bool penInRange = false; // after this report was decoded

    friend bool operator==(const ReportArrival&, const ReportArrival&) = default;
};

} // namespace tavik
