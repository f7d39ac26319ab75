#pragma once
// Judges a unit's report timing from every report it sent while its pen was in range, and
// tells the unit's gaps from the station's: an interval ending on a report that was already
// waiting when the reader came back is not the unit's. Such a run of late reports (a host
// stall) is reconstructed from the reports it held. A unit's reports are clocked: it sends
// one per median interval. N reports held over a span S at that pace fill N intervals; what
// is left of S is the widest gap they could hide. Over the limit, the stall hides what the
// unit did; an average interval over the limit proves the unit had a gap. More reports than S
// has room for were sent before the stall's first report was read: that one had waited too,
// and the long interval it seemed to end was the reader's as well.

#include "link/core/ReportArrival.h"

#include <cstdint>
#include <vector>

namespace tavik {

struct TimingLimits {
    double medianIntervalUs = 0; // the unit's expected interval; 0: its own on-time median
    double gapFactor = 3.0; // a gap is an interval longer than this times the median
    // Held reports are taken to come this share of the median apart; below 1 for a unit whose
    // reports bunch, so that fewer of them are needed to leave room for a gap.
    double spacingFraction = 1.0;
    // Reports the system keeps for a reader that is away (hidraw: 64); a stall that held
    // about that many may have lost the newest, so it proves nothing about the unit.
    int hostQueue = 64;
};

struct TimingVerdict {
    double medianUs = 0;
    double limitUs = 0; // 0 while no median is known
    int gaps = 0; // the unit's own gaps, seen on time or proved by a stall's reports
    std::int64_t longestGapUs = 0;
    std::int64_t longestIntervalUs = 0; // the longest on-time interval in range
    int stalls = 0; // host stalls: the reader was away longer than the limit, or hid a gap
    std::int64_t longestStallUs = 0;
    int hidden = 0; // stalls that could hide a gap of the unit
    std::size_t judgedIntervals = 0; // on-time intervals in range
};

class ReportTiming {
public:
    void Feed(const ReportArrival& report);
    TimingVerdict Judge(const TimingLimits& limits) const;

    // On-time intervals while the pen was in range, in µs.
    const std::vector<std::int64_t>& OnTimeIntervals() const { return onTime_; }
    std::uint64_t Reports() const { return reports_; }
    std::uint64_t LateReports() const { return late_; }

private:
    // A run of late reports between two on-time ones.
    struct Stall {
        std::int64_t awayUs = 0; // from the last on-time report to the first late one
        std::int64_t spanUs = 0; // from the last on-time report to the next on-time one
        std::int64_t tailUs = 0; // from the last late report to the next on-time one
        int lateReports = 0;
        bool inRange = false;
        bool hasPrior = false; // the report it began after ended an on-time interval ...
        std::size_t prior = 0; // ... this one of onTime_
    };

    std::vector<std::int64_t> onTime_;
    std::vector<Stall> stalls_;
    bool havePrevious_ = false;
    ReportArrival previous_;
    ReportArrival anchor_; // the last on-time report
    ReportArrival beforeAnchor_; // the on-time report before it
    bool haveAnchor_ = false;
    bool anchorInterval_ = false; // the anchor ended an on-time interval (the last in onTime_)
    bool beforeAnchorInterval_ = false; // ... and the report before it did
    Stall open_; // the stall in progress, while lateReports > 0
    std::uint64_t reports_ = 0;
    std::uint64_t late_ = 0;
};

} // namespace tavik
