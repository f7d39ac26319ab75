// The unit's gaps told from the station's: on-time intervals, host stalls reconstructed from
// the reports they held, and reports with no pen data in between.
#include "qc/ReportTiming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

// A unit sending every 5 ms with the pen in range, read by a reader that is sometimes late.
struct Timeline {
    std::vector<ReportArrival> reports;
    std::int64_t sent = 0; // when the unit sent the last report
    bool inRange = true;

    // n reports on time, 5 ms apart.
    Timeline& OnTime(int n)
    {
        for (int i = 0; i < n; ++i) {
            sent += 5000;
            reports.push_back({ sent, false, inRange });
        }
        return *this;
    }
    // The unit sends nothing for us.
    Timeline& Silent(std::int64_t us)
    {
        sent += us;
        return *this;
    }
    // The reader is away for awayUs; the unit sends `held` reports meanwhile (spread evenly),
    // all read in a burst when the reader comes back.
    Timeline& Stall(std::int64_t awayUs, int held)
    {
        const std::int64_t back = sent + awayUs;
        for (int i = 0; i < held; ++i)
            reports.push_back({ back + i * 20, true, inRange });
        sent += awayUs;
        return *this;
    }
    // The reader, waiting for the next report, is woken delayUs after it came; the reports
    // sent meanwhile wait for it.
    Timeline& WokenLate(std::int64_t delayUs)
    {
        sent += 5000;
        reports.push_back({ sent + delayUs, false, inRange });
        const std::int64_t back = sent + delayUs;
        for (std::int64_t at = sent + 5000; at <= back; at += 5000)
            reports.push_back({ back + 20, true, inRange });
        sent = back;
        return *this;
    }
    // As WokenLate, but once that report is read the reader is away again for againUs
    // before the burst of those that waited.
    Timeline& WokenLateThenAway(std::int64_t delayUs, std::int64_t againUs)
    {
        sent += 5000;
        reports.push_back({ sent + delayUs, false, inRange });
        const std::int64_t back = sent + delayUs + againUs;
        int held = 0;
        for (std::int64_t at = sent + 5000; at <= back; at += 5000)
            reports.push_back({ back + 20 * held++, true, inRange });
        sent += 5000 * held;
        return *this;
    }
    Timeline& Leave()
    {
        inRange = false;
        return *this;
    }
    TimingVerdict Judge() const
    {
        ReportTiming timing;
        for (const ReportArrival& r : reports)
            timing.Feed(r);
        return timing.Judge({ 5000, 3.0, 1.0 });
    }
};

TEST(ReportTiming, TellsTheUnitsGapsFromTheStations)
{
    const struct {
        const char* name;
        Timeline timeline;
        int gaps;
        int stalls;
        int hidden;
        double longestIntervalMs = 5; // of the unit's own, as the gaps item shows it
    } cases[] = {
        { "steady", Timeline().OnTime(50), 0, 0, 0 },
        { "a 20 ms silence in range", Timeline().OnTime(20).Silent(15000).OnTime(20), 1, 0, 0, 20 },
        { "silence out of range", Timeline().OnTime(20).Leave().OnTime(1).Silent(200000).OnTime(20), 0, 0, 0 },
        // The reader was away 80 ms; the unit kept sending: 16 reports waited for it.
        { "host stall, every report held", Timeline().OnTime(20).Stall(80000, 16).OnTime(20), 0, 1, 0 },
        // Two of them in a row, and one while out of range: none is the unit's.
        { "stalls in and out of range",
            Timeline().OnTime(10).Stall(40000, 8).OnTime(10).Leave().OnTime(1).Stall(90000, 18).OnTime(10), 0, 2, 0 },
        // 45 ms away with 4 reports held: 20 ms of the 50 are theirs, room for a 30 ms gap.
        { "a stall that could hide a gap", Timeline().OnTime(20).Stall(45000, 4).OnTime(20), 0, 1, 1 },
        // 85 ms with 3 reports held: on average over the limit, so the unit had a gap.
        { "a stall that proves a gap", Timeline().OnTime(20).Stall(85000, 3).OnTime(20), 1, 1, 0 },
        // 400 ms away at 5 ms: the system kept 64 and lost the rest, which proves no gap of the unit.
        { "a stall longer than the system keeps", Timeline().OnTime(20).Stall(400000, 64).OnTime(20), 0, 1, 1 },
        // Woken 40 ms late for a report that was not waiting yet, then a burst: that report's
        // stamp is the reader's, not the unit's, and its long interval is no gap.
        { "a late wake-up before a burst", Timeline().OnTime(20).WokenLate(40000).OnTime(20), 0, 1, 0 },
        // The same, but the reader was away again before the burst: the burst holds more
        // reports than fit after the late one, so that one had waited too.
        { "a late wake-up, then away again", Timeline().OnTime(20).WokenLateThenAway(15000, 6000).OnTime(20), 0, 1, 0 },
        // A gap of the unit, then the reader away right after the report that ended it: that
        // report may have waited too, so the stall could hide a gap, but proves none.
        { "a gap, then a stall at once", Timeline().OnTime(20).Silent(15000).OnTime(1).Stall(15000, 3).OnTime(20), 0, 1,
            1 },
        // A gap, one report on time after it, then a stall the burst of which fits after
        // that report: the gap stands.
        { "a gap, an interval, then a stall", Timeline().OnTime(20).Silent(15000).OnTime(2).Stall(15000, 3).OnTime(20),
            1, 1, 0, 20 },
        // A report read a little late (it came while the last one was handled) is no stall.
        { "late by less than an interval", Timeline().OnTime(10).Stall(5000, 1).OnTime(10), 0, 0, 0 },
        // Back in time, then the unit went quiet: the tail after the burst is a gap of its own.
        { "a gap right after a stall", Timeline().OnTime(10).Stall(30000, 6).Silent(20000).OnTime(10), 1, 1, 0 },
    };
    for (const auto& c : cases) {
        const TimingVerdict v = c.timeline.Judge();
        EXPECT_EQ(v.gaps, c.gaps) << c.name;
        EXPECT_EQ(v.stalls, c.stalls) << c.name;
        EXPECT_EQ(v.hidden, c.hidden) << c.name;
        EXPECT_NEAR(static_cast<double>(v.longestIntervalUs) / 1000.0, c.longestIntervalMs, 0.1) << c.name;
    }
}

TEST(ReportTiming, WithoutAProfileTheUnitsOwnOnTimeMedianSetsTheLimit)
{
    ReportTiming timing;
    Timeline t;
    t.OnTime(30).Stall(60000, 12).OnTime(30);
    for (const ReportArrival& r : t.reports)
        timing.Feed(r);
    const TimingVerdict v = timing.Judge({ 0, 3.0, 1.0 });
    EXPECT_EQ(v.medianUs, 5000); // the burst's 20 µs intervals are not the unit's
    EXPECT_EQ(v.limitUs, 15000);
    EXPECT_EQ(v.gaps, 0);
    EXPECT_EQ(v.stalls, 1);
    // Measured from the report before the last one read on time: that one may have been read late too.
    EXPECT_EQ(v.longestStallUs, 65000);
    EXPECT_EQ(timing.LateReports(), 12u);
}

} // namespace
} // namespace tavik
