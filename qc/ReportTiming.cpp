#include "qc/ReportTiming.h"

#include "qc/UnitObserver.h"

#include <algorithm>

namespace tavik {

void ReportTiming::Feed(const ReportArrival& r)
{
    ++reports_;
    if (r.late) {
        ++late_;
        if (open_.lateReports == 0) {
            open_ = Stall {};
            // The report read just before this one was read no sooner than this one arrived:
            // its stamp says when the reader got to it, not when the unit sent it. It joins the
            // stall, and the interval that ended on it is taken back.
            if (haveAnchor_ && anchor_.stampUs == previous_.stampUs && anchorInterval_) {
                onTime_.pop_back();
                anchorInterval_ = beforeAnchorInterval_;
                beforeAnchorInterval_ = false;
                ++open_.lateReports;
                anchor_ = beforeAnchor_;
            }
            if (haveAnchor_ && anchorInterval_ && !onTime_.empty()) {
                open_.hasPrior = true;
                open_.prior = onTime_.size() - 1;
            }
            if (haveAnchor_)
                open_.awayUs = r.stampUs - anchor_.stampUs;
            open_.inRange = haveAnchor_ && anchor_.penInRange;
        }
        ++open_.lateReports;
        open_.inRange = open_.inRange || (havePrevious_ && previous_.penInRange);
    } else {
        bool interval = false;
        if (open_.lateReports > 0) {
            // A stall before the first on-time report has nothing to measure from.
            if (haveAnchor_) {
                open_.spanUs = r.stampUs - anchor_.stampUs;
                open_.tailUs = r.stampUs - previous_.stampUs;
                open_.inRange = open_.inRange || previous_.penInRange;
                stalls_.push_back(open_);
            }
            open_ = Stall {};
        } else if (havePrevious_ && previous_.penInRange) {
            onTime_.push_back(r.stampUs - previous_.stampUs);
            interval = true;
        }
        beforeAnchor_ = anchor_;
        beforeAnchorInterval_ = anchorInterval_;
        anchor_ = r;
        anchorInterval_ = interval;
        haveAnchor_ = true;
    }
    previous_ = r;
    havePrevious_ = true;
}

TimingVerdict ReportTiming::Judge(const TimingLimits& limits) const
{
    TimingVerdict v;
    v.judgedIntervals = onTime_.size();
    v.medianUs = limits.medianIntervalUs > 0 ? limits.medianIntervalUs : static_cast<double>(MedianOf(onTime_));
    if (v.medianUs <= 0) {
        for (std::int64_t dt : onTime_)
            v.longestIntervalUs = std::max(v.longestIntervalUs, dt);
        return v;
    }
    v.limitUs = limits.gapFactor * v.medianUs;
    const double closest = limits.spacingFraction * v.medianUs;
    // An interval that ended on a report which, as the stall after it shows, had waited for
    // the reader: shortened by that wait, it may be no gap at all.
    std::vector<bool> excused(onTime_.size(), false);
    for (const Stall& s : stalls_) {
        if (!s.hasPrior || s.prior >= onTime_.size())
            continue;
        const double waited = (s.lateReports + 1.0) * closest - static_cast<double>(s.spanUs);
        const auto prior = static_cast<double>(onTime_[s.prior]);
        if (waited > 0 && prior > v.limitUs && prior - waited <= v.limitUs)
            excused[s.prior] = true;
    }
    for (std::size_t i = 0; i < onTime_.size(); ++i) {
        if (excused[i])
            continue; // the station's wait, told with its stalls, not the unit's
        v.longestIntervalUs = std::max(v.longestIntervalUs, onTime_[i]);
        if (static_cast<double>(onTime_[i]) > v.limitUs) {
            ++v.gaps;
            v.longestGapUs = std::max(v.longestGapUs, onTime_[i]);
        }
    }
    for (const Stall& s : stalls_) {
        const double intervals = s.lateReports + 1.0;
        const double average = static_cast<double>(s.spanUs) / intervals;
        // The widest one interval can be when the others come at the unit's pace.
        const double widest = static_cast<double>(s.spanUs) - s.lateReports * closest;
        const bool waitedBefore = s.hasPrior && s.prior < excused.size() && excused[s.prior];
        const std::int64_t awayUs = waitedBefore ? std::max(s.awayUs, onTime_[s.prior]) : s.awayUs;
        const bool away = static_cast<double>(awayUs) > v.limitUs;
        bool hidden = false;
        if (s.inRange) {
            // The tail is at least as long as the unit's last interval; an average over the
            // limit means one interval at least was over it.
            const bool full = s.lateReports >= limits.hostQueue - 1;
            const double proved = std::max(full ? 0.0 : average, static_cast<double>(s.tailUs));
            if (proved > v.limitUs) {
                ++v.gaps;
                v.longestGapUs = std::max(v.longestGapUs, static_cast<std::int64_t>(proved));
            } else if (full || widest > v.limitUs) {
                hidden = true;
                ++v.hidden;
            }
        }
        if (away || hidden) {
            ++v.stalls;
            v.longestStallUs = std::max(v.longestStallUs, awayUs);
        }
    }
    return v;
}

} // namespace tavik
