/*
 * Turns a stream of read stamps and pen phases into timing figures. Add keeps running totals and
 * stores the interval since the previous report; Summary works on a sorted copy of those
 * intervals, so it can be called between Adds without disturbing them. Reports have to be added in
 * reading order, since an interval and its in-range test both depend on the previous stamp and
 * phase. TimingSummaryJson then prints the finished summary.
 */
#include "link/core/ReportTimingStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavik {

namespace {

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<std::int64_t>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    // With 10 values, p = 95 gives rank ceil(9.5) = 10, the largest, and p = 50 gives rank 5, the
    // lower of the two middle values. The clamp keeps a rank of 0 from indexing before the first
    // value.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1]);
}

bool InRange(PenPhase p)
{
    return p == PenPhase::Hover || p == PenPhase::Contact;
}

} // namespace

PenPhase PhaseOf(const TabletEvent& e)
{
    if (e.kind != Pen)
        return PenPhase::Other;
    switch (e.penState) {
    case PenDown:
    case PenMove:
        return PenPhase::Contact;
    case Hover:
    // Lifting the tip leaves the pen in range, so it counts as hovering until a Leave arrives.
    case PenUp:
        return PenPhase::Hover;
    case Leave:
        return PenPhase::OutOfRange;
    default:
        return PenPhase::Other;
    }
}

void ReportTimingStats::Add(std::int64_t stampUs, PenPhase phase)
{
    // A report of no pen phase keeps the pen where it was.
    const PenPhase effective = phase == PenPhase::Other ? lastPhase_ : phase;
    if (reports_ == 0) {
        firstUs_ = stampUs;
    } else {
        // A stamp earlier than the previous one counts as a zero interval, never a negative one.
        const std::int64_t us = std::max<std::int64_t>(stampUs - lastUs_, 0);
        const bool inRange = InRange(lastPhase_) && InRange(effective);
        // Intervals out of range are stored too: they enter the percentiles and the histogram, but
        // neither the rates nor the gaps.
        intervals_.push_back({ us, inRange });
        // Rates count only time in range: a pen coming back after a pause
        // does not spread its first report over the pause.
        if (inRange && effective == PenPhase::Hover) {
            // A key report during hover also adds its interval here, although hoverReports_ does
            // not count it.
            hoverUs_ += us;
            ++hoverIntervals_;
        } else if (inRange && effective == PenPhase::Contact) {
            contactUs_ += us;
            ++contactIntervals_;
        }
    }
    if (phase == PenPhase::Hover)
        ++hoverReports_;
    else if (phase == PenPhase::Contact)
        ++contactReports_;
    ++reports_;
    lastUs_ = stampUs;
    // Storing the effective phase, not the raw one, carries the pen's phase across several non-pen
    // reports in a row.
    lastPhase_ = effective;
}

// Clears the queue drops as well, so SetQueueDrops has to be called again afterwards.
void ReportTimingStats::Reset()
{
    *this = ReportTimingStats {};
}

ReportTimingSummary ReportTimingStats::Summary() const
{
    ReportTimingSummary s;
    s.reports = reports_;
    s.durationS = reports_ > 1 ? static_cast<double>(lastUs_ - firstUs_) / 1e6 : 0;
    s.hoverReports = hoverReports_;
    s.contactReports = contactReports_;
    // Three hover intervals totalling 15000 us give 200 per second, whatever time the pen spent
    // away.
    s.hoverRate = hoverUs_ > 0 ? static_cast<double>(hoverIntervals_) * 1e6 / static_cast<double>(hoverUs_) : 0;
    s.contactRate = contactUs_ > 0 ? static_cast<double>(contactIntervals_) * 1e6 / static_cast<double>(contactUs_) : 0;
    s.queueDrops = queueDrops_;
    if (intervals_.empty())
        return s;

    std::vector<std::int64_t> sorted;
    sorted.reserve(intervals_.size());
    for (const auto& i : intervals_)
        sorted.push_back(i.us);
    std::sort(sorted.begin(), sorted.end());
    s.medianUs = Percentile(sorted, 50);
    s.p5Us = Percentile(sorted, 5);
    s.p95Us = Percentile(sorted, 95);
    s.p99Us = Percentile(sorted, 99);
    s.maxUs = static_cast<double>(sorted.back());
    s.jitterUs = s.p95Us - s.medianUs;
    for (const auto& i : intervals_) {
        // The median is taken over all intervals, in range or not. With a median of 5000 us, 10000
        // us is not yet a gap but 10001 us is.
        if (i.inRange && static_cast<double>(i.us) > 2 * s.medianUs) {
            ++s.gaps;
            s.longestGapUs = std::max(s.longestGapUs, static_cast<double>(i.us));
        }
    }
    // Bins span four medians, so the usual intervals sit in the first quarter
    // and late ones stand apart; the last bin takes everything longer.
    s.binUs = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(4 * s.medianUs / (kBins - 1))));
    s.histogram.assign(kBins, 0);
    for (std::int64_t us : sorted)
        ++s.histogram[std::min<std::size_t>(static_cast<std::size_t>(us / s.binUs), kBins - 1)];
    return s;
}

std::string TimingSummaryJson(const ReportTimingSummary& s)
{
    char text[768];
    std::snprintf(text, sizeof text,
        "{\"reports\":%llu,\"duration_s\":%.6f,"
        "\"hover\":{\"reports\":%llu,\"per_second\":%.1f},\"contact\":{\"reports\":%llu,\"per_second\":%.1f},"
        "\"interval_us\":{\"median\":%.0f,\"p5\":%.0f,\"p95\":%.0f,\"p99\":%.0f,\"max\":%.0f},"
        "\"jitter_us\":%.0f,\"gaps\":{\"count\":%llu,\"longest_us\":%.0f},\"queue_drops\":%llu,"
        "\"histogram\":{\"bin_us\":%lld,\"counts\":[",
        static_cast<unsigned long long>(s.reports), s.durationS, static_cast<unsigned long long>(s.hoverReports),
        s.hoverRate, static_cast<unsigned long long>(s.contactReports), s.contactRate, s.medianUs, s.p5Us, s.p95Us,
        s.p99Us, s.maxUs, s.jitterUs, static_cast<unsigned long long>(s.gaps), s.longestGapUs,
        static_cast<unsigned long long>(s.queueDrops), static_cast<long long>(s.binUs));
    // The counts are appended outside the fixed buffer because their number varies; an empty
    // histogram prints as an empty array.
    std::string json = text;
    for (std::size_t i = 0; i < s.histogram.size(); ++i) {
        if (i > 0)
            json += ',';
        json += std::to_string(s.histogram[i]);
    }
    json += "]}}";
    return json;
}

} // namespace tavik
