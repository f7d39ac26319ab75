#pragma once
// Collects, event by event, everything the checklist and the profile learner judge a unit by.

#include "link/core/TabletEvent.h"
#include "qc/ReportTiming.h"
#include "qc/StateRate.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

struct UnitObservations {
    std::uint32_t keysPressed = 0; // bit i = express key i+1
    std::uint32_t keysReleased = 0;
    int wheelUp = 0;
    int wheelDown = 0;
    std::uint16_t barrelSeen = 0; // pen buttons bits 1..3 ever set
    std::int32_t maxPressureSeen = 0;
    std::int32_t maxXSeen = 0;
    std::int32_t maxYSeen = 0;
    std::uint8_t cornersSeen = 0; // bit 0 top left, 1 top right, 2 bottom left, 3 bottom right
    int pressureWhileUp = 0;
    std::string firstPressureWhileUp;
    int strokes = 0; // completed PenDown .. PenUp
    int illegalTransitions = 0;
    std::string firstIllegal;
    StateRate hover; // consecutive hover reports
    StateRate contact; // consecutive contact reports
    std::uint64_t drops = 0;
    std::uint64_t events = 0;
    std::optional<std::int64_t> firstStampUs;
    std::int64_t lastStampUs = 0;
};

class UnitObserver {
public:
    void Feed(const TabletEvent& event, std::int64_t stampUs);
    // Every report the unit sent, whatever it held: what its timing is judged by.
    void FeedReport(const ReportArrival& report) { timing_.Feed(report); }
    const ReportTiming& Timing() const { return timing_; }
    void SetDrops(std::uint64_t drops) { obs_.drops = drops; }
    // The corner boxes span fraction of each axis at each end; 0 ranges record none.
    void SetCornerBoxes(std::int32_t maxX, std::int32_t maxY, double fraction);
    const UnitObservations& Observations() const { return obs_; }

private:
    void FeedPen(const TabletEvent& event, std::int64_t stampUs);
    void FeedKey(const TabletEvent& event);

    UnitObservations obs_;
    ReportTiming timing_;
    std::uint32_t keysHeld_ = 0;
    std::int32_t cornerMaxX_ = 0;
    std::int32_t cornerMaxY_ = 0;
    double cornerFraction_ = 0;
    std::optional<TabletEvent> lastPen_;
};

// The median of a set of intervals (0 for none); the input is copied.
std::int64_t MedianOf(std::vector<std::int64_t> values);

std::string_view PenStateName(std::int32_t state);

} // namespace tavik
