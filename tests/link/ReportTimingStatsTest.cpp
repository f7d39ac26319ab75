#include "link/core/ReportTimingStats.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tavik {
namespace {

TEST(ReportTimingStats, RatesIntervalsGapsAndHistogram)
{
    ReportTimingStats stats;
    std::int64_t t = 1'000'000;
    for (int i = 0; i < 40; ++i, t += 5'000) // 200 per second hovering
        stats.Add(t, PenPhase::Hover);
    t += 15'000; // a 20 ms gap while hovering
    for (int i = 0; i < 60; ++i, t += 2'500) // 400 per second in contact
        stats.Add(t, PenPhase::Contact);
    stats.Add(t + 50'000, PenPhase::OutOfRange);
    stats.Add(t + 5'000'000, PenPhase::Hover); // back in range much later: not a gap
    stats.SetQueueDrops(3);

    const auto s = stats.Summary();
    EXPECT_EQ(s.reports, 102u);
    EXPECT_EQ(s.hoverReports, 41u);
    EXPECT_EQ(s.contactReports, 60u);
    // 60 reports over 167.5 ms: the 20 ms gap into contact counts against the rate.
    EXPECT_NEAR(s.contactRate, 358.2, 0.5);
    EXPECT_NEAR(s.hoverRate, 200.0, 1.0);
    EXPECT_EQ(s.medianUs, 2'500);
    EXPECT_EQ(s.p5Us, 2'500);
    EXPECT_EQ(s.maxUs, 4'950'000);
    EXPECT_EQ(s.jitterUs, s.p95Us - s.medianUs);
    EXPECT_EQ(s.gaps, 1u); // 5 ms is not over twice 2.5 ms; out-of-range pauses do not count
    EXPECT_EQ(s.longestGapUs, 20'000);
    EXPECT_EQ(s.queueDrops, 3u);
    ASSERT_EQ(s.histogram.size(), ReportTimingStats::kBins);
    EXPECT_EQ(std::accumulate(s.histogram.begin(), s.histogram.end(), std::uint64_t { 0 }), 101u);
    EXPECT_GE(s.histogram.back(), 2u) << "the long intervals land in the last bin";

    const std::string json = TimingSummaryJson(s);
    EXPECT_NE(json.find("\"median\":2500"), std::string::npos) << json;
    EXPECT_NE(json.find("\"gaps\":{\"count\":1,\"longest_us\":20000}"), std::string::npos) << json;

    stats.Reset();
    EXPECT_EQ(stats.Summary().reports, 0u);
    EXPECT_TRUE(stats.Summary().histogram.empty());
}

TEST(ReportTimingStats, PhaseOfDecodedEvents)
{
    TabletEvent e;
    e.kind = Pen;
    const std::pair<std::int32_t, PenPhase> rows[] = {
        { Hover, PenPhase::Hover },
        { PenDown, PenPhase::Contact },
        { PenMove, PenPhase::Contact },
        { PenUp, PenPhase::Hover },
        { Leave, PenPhase::OutOfRange },
    };
    for (auto [state, phase] : rows) {
        e.penState = state;
        EXPECT_EQ(PhaseOf(e), phase) << state;
    }
    e.kind = Key;
    EXPECT_EQ(PhaseOf(e), PenPhase::Other);
}

} // namespace
} // namespace tavik
