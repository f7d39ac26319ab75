#pragma once
// Report-timing figures from read stamps: reports per second in hover and in
// contact, the spread of inter-report intervals, a histogram, jitter, gaps
// while the pen is in range, and the queue's drops.

#include "link/core/TabletEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

enum class PenPhase {
    Other, // not a pen report (keys, wheel, a report that yields nothing)
    OutOfRange,
    Hover,
    Contact,
};

// The phase a decoded event puts the pen in.
PenPhase PhaseOf(const TabletEvent& event);

struct ReportTimingSummary {
    std::uint64_t reports = 0;
    double durationS = 0; // first to last stamp
    std::uint64_t hoverReports = 0;
    std::uint64_t contactReports = 0;
    double hoverRate = 0; // reports per second while hovering
    double contactRate = 0; // ... while touching
    // Inter-report intervals, microseconds (0 without two reports).
    double medianUs = 0;
    double p5Us = 0;
    double p95Us = 0;
    double p99Us = 0;
    double maxUs = 0;
    double jitterUs = 0; // p95 - median
    // Intervals longer than twice the median while the pen stays in range.
    std::uint64_t gaps = 0;
    double longestGapUs = 0;
    std::int64_t binUs = 0; // histogram bin width; the last bin holds everything longer
    std::vector<std::uint64_t> histogram;
    std::uint64_t queueDrops = 0;
};

class ReportTimingStats {
public:
    static constexpr std::size_t kBins = 40;

    // One report read at `stampUs` that left the pen in `phase`.
    void Add(std::int64_t stampUs, PenPhase phase);
    void SetQueueDrops(std::uint64_t drops) { queueDrops_ = drops; }
    void Reset();
    ReportTimingSummary Summary() const;

private:
    struct Interval {
        std::int64_t us;
        bool inRange; // both ends in hover or contact
    };
    std::uint64_t reports_ = 0;
    std::int64_t firstUs_ = 0;
    std::int64_t lastUs_ = 0;
    PenPhase lastPhase_ = PenPhase::Other;
    std::uint64_t hoverReports_ = 0;
    std::uint64_t contactReports_ = 0;
    // Intervals within range, by the phase they end in, and their total time.
    std::uint64_t hoverIntervals_ = 0;
    std::uint64_t contactIntervals_ = 0;
    std::int64_t hoverUs_ = 0;
    std::int64_t contactUs_ = 0;
    std::vector<Interval> intervals_;
    std::uint64_t queueDrops_ = 0;
};

// The summary as one JSON object (no line end).
std::string TimingSummaryJson(const ReportTimingSummary& summary);

} // namespace tavik
