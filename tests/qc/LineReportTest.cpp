// The line report's statistics against values worked out by hand.
#include "tests/qc/LineRecords.h"

#include "qc/LineReport.h"
#include "qc/ProcessStats.h"
#include "qc/RecordFilter.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

using Rules = std::vector<ControlRule>;
// Flags are compared as ordered lists, so a point that breaks several rules must report them in
// this order.
constexpr auto R1 = ControlRule::BeyondThreeSigma;
constexpr auto R2 = ControlRule::TwoOfThreeBeyondTwoSigma;
constexpr auto R3 = ControlRule::FourOfFiveBeyondOneSigma;
constexpr auto R4 = ControlRule::EightOnOneSide;

// Checks mean, spread and the capability indices for each combination of limits. The expected
// figures are written as the divisions they come from, so a row can be checked by hand.
TEST(ProcessStats, CapabilityAgainstOneOrTwoLimits)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        // An absent limit is nullopt, which differs from a limit of 0: the first row has a real
        // lower limit of 0.
        std::optional<double> lower, upper;
        // stddev is the sample deviation over all values; sigma is the average moving range
        // divided by 1.128. Cp and Cpk use sigma, Ppk uses stddev.
        double mean, stddev, sigma;
        // Cp is the distance between the limits over 6 sigma and needs both; Cpk and Ppk take the
        // nearer limit over 3 and need one. In the second row the mean 3 is 2 from the lower limit
        // and 6 from the upper, so Cpk is 2 / 2.659574. With no spread, all three are absent.
        std::optional<double> cp, cpk, ppk;
    };
    // 1..5: moving ranges all 1, so σ within = 1 / 1.128 = 0.886525; s = sqrt(10 / 4).
    // 2,4,2,4: moving ranges all 2, σ within = 1.773050; s = sqrt(4 / 3) = 1.154701.
    const std::vector<Case> cases = {
        { "centred, both limits", { 1, 2, 3, 4, 5 }, 0.0, 6.0, 3, 1.581139, 0.886525, 1.128, 1.128, 0.632456 },
        { "off centre: the nearer limit", { 1, 2, 3, 4, 5 }, 1.0, 9.0, 3, 1.581139, 0.886525, 8 / 5.319149,
            2 / 2.659574, 2 / 4.743416 },
        { "upper limit only", { 2, 4, 2, 4 }, std::nullopt, 9.0, 3, 1.154701, 1.773050, std::nullopt, 6 / 5.319149,
            6 / 3.464102 },
        { "lower limit only", { 2, 4, 2, 4 }, 1.5, std::nullopt, 3, 1.154701, 1.773050, std::nullopt, 1.5 / 5.319149,
            1.5 / 3.464102 },
        { "mean beyond a limit: negative", { 2, 4, 2, 4 }, std::nullopt, 2.0, 3, 1.154701, 1.773050, std::nullopt,
            -1 / 5.319149, -1 / 3.464102 },
        { "no limits", { 2, 4, 2, 4 }, std::nullopt, std::nullopt, 3, 1.154701, 1.773050, std::nullopt, std::nullopt,
            std::nullopt },
        { "no spread: no capability", { 5, 5, 5 }, 4.0, 6.0, 5, 0, 0, std::nullopt, std::nullopt, std::nullopt },
        { "one value", { 5 }, 4.0, 6.0, 5, 0, 0, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessStats s = ComputeProcessStats(c.values, c.lower, c.upper);
        EXPECT_EQ(s.count, static_cast<int>(c.values.size()));
        EXPECT_NEAR(s.mean, c.mean, 1e-9);
        // The table carries six decimals, so the tolerance is one unit of the last.
        EXPECT_NEAR(s.stddev, c.stddev, 1e-6);
        EXPECT_NEAR(s.chart.sigma, c.sigma, 1e-6);
        // Three times a rounded sigma carries three times its rounding error, hence the wider
        // tolerance.
        EXPECT_NEAR(s.chart.upperLimit, c.mean + 3 * c.sigma, 1e-5);
        for (const auto& [got, want] : { std::pair { s.cp, c.cp }, { s.cpk, c.cpk }, { s.ppk, c.ppk } }) {
            // Presence must match before the values are compared; the ASSERT_ keeps an empty
            // optional from being dereferenced.
            ASSERT_EQ(got.has_value(), want.has_value());
            if (want) {
                EXPECT_NEAR(*got, *want, 1e-4);
            }
        }
    }
    EXPECT_EQ(ComputeProcessStats({}, 0.0, 1.0).count, 0);
}

// Covers each rule's threshold, its window and its side of the centre, and what happens when
// several rules meet at one point.
TEST(ProcessStats, TheFourWesternElectricRules)
{
    // Centre 0 and σ 1, so each value is its own distance from the centre in σ.
    struct Case {
        const char* what;
        std::vector<double> values;
        // One list per value, empty where nothing fires. A flag belongs to the point that
        // completes the pattern, not to the earlier points in it.
        std::vector<Rules> flags;
    };
    // A point must itself lie beyond the threshold to be flagged: in 2.5, 2.5, 0.5 the last window
    // still holds two points beyond 2σ, yet 0.5 gets nothing. In the last row the final five are
    // -0.5, -1.5, -1.5, -2.5, -3.5, four of them beyond 1σ, which gives R3.
    const std::vector<Case> cases = {
        { "beyond 3σ either side; exactly 3σ is not; the third completes 2 of 3 beyond 2σ", { 0.5, 3.5, -3.2, 3.0 },
            { {}, { R1 }, { R1 }, { R2 } } },
        { "2 of 3 beyond 2σ on one side, fired at the second", { 0, 2.5, 0.5, 2.1 }, { {}, {}, {}, { R2 } } },
        { "2 beyond 2σ on opposite sides are not a pattern", { 0, 2.5, -2.5, 0 }, { {}, {}, {}, {} } },
        { "a point near the centre completes no pattern", { 0, 2.5, 2.5, 0.5 }, { {}, {}, { R2 }, {} } },
        { "4 of 5 beyond 1σ on one side", { 0, 1.5, 1.2, 0.3, 1.1, 1.8 }, { {}, {}, {}, {}, {}, { R3 } } },
        { "8 in a row above the centre, then one below", { 0.1, 0.2, 0.1, 0.3, 0.5, 0.2, 0.1, 0.4, -0.1 },
            { {}, {}, {}, {}, {}, {}, {}, { R4 }, {} } },
        { "a point on the centre breaks the run", { 0.1, 0.1, 0.1, 0.1, 0, 0.1, 0.1, 0.1, 0.1 },
            { {}, {}, {}, {}, {}, {}, {}, {}, {} } },
        { "8 below, the last also beyond 3σ and completing 2 of 3 and 4 of 5",
            { -0.5, -0.5, -0.5, -0.5, -1.5, -1.5, -2.5, -3.5 }, { {}, {}, {}, {}, {}, {}, {}, { R1, R2, R3, R4 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WesternElectricFlags(c.values, 0, 1), c.flags);
    }
    // With a sigma of 0 distances cannot be measured in σ, so even 9 against a centre of 0 is not
    // flagged; there is still one list per value.
    EXPECT_EQ(WesternElectricFlags({ 9, 9 }, 0, 0), (std::vector<Rules> { {}, {} })) << "no σ, no rules";
}

TEST(ProcessStats, HistogramSpansTheValuesAndTheLimits)
{
    // 4 values: sqrt is 2, raised to the minimum of 5 bins over 0 .. 10 (the limits).
    const Histogram h = MakeHistogram({ 4, 5, 5, 6 }, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(h.low, 0);
    EXPECT_DOUBLE_EQ(h.width, 2);
    // The bins start at 0, 2, 4, 6 and 8, so 4, 5 and 5 share the third and 6 opens the fourth.
    EXPECT_EQ(h.counts, (std::vector<int> { 0, 0, 3, 1, 0 })) << "an edge value counts in the bin above";
    // The maximum lands in the last bin; a value beyond the upper limit widens the span.
    const Histogram beyond = MakeHistogram({ 1, 2, 3, 4, 5, 15 }, std::nullopt, 10.0);
    EXPECT_DOUBLE_EQ(beyond.low, 1);
    EXPECT_DOUBLE_EQ(beyond.width, 14.0 / 5);
    // The edges are 1, 3.8, 6.6, 9.4, 12.2 and 15: three values fall in the first bin and two in
    // the second. The maximum 15 would index a sixth bin, so it is counted in the fifth.
    EXPECT_EQ(beyond.counts, (std::vector<int> { 3, 2, 0, 0, 1 }));
    // One value and no limits still has bins of some width.
    const Histogram one = MakeHistogram({ 7 }, std::nullopt, std::nullopt);
    // Lowest and highest are the same here, so the span alone would give a width of 0.
    EXPECT_GT(one.width, 0);
    EXPECT_EQ(one.counts.size(), 5u);
}

TEST(LineReport, YieldsParetoStationsHoursAndTheDrift)
{
    // The input is newest first, as a store lists it; the points checked below come out oldest
    // first.
    const LineReport report = BuildLineReport(test::LineRecordsAsListed());
    const RecordSummary& all = report.overall;
    EXPECT_EQ(all.units, 20);
    EXPECT_EQ(all.records, 24);
    EXPECT_EQ(all.retests, 4);
    EXPECT_DOUBLE_EQ(all.firstPassYield, 16.0 / 20);
    EXPECT_DOUBLE_EQ(all.finalYield, 19.0 / 20);
    // Units are counted by how they ended: SN11 failed twice and counts once, while SN03 and SN07
    // passed their retests.
    EXPECT_EQ(all.failed, 1);

    ASSERT_EQ(report.pareto.size(), 2u) << "an incomplete item is not a failure";
    EXPECT_EQ(report.pareto[0].item, "keys");
    EXPECT_EQ(report.pareto[0].count, 3);
    // Three of the four failed items. The cumulative share adds up down the list, so the last
    // entry reaches 1.
    EXPECT_DOUBLE_EQ(report.pareto[0].share, 0.75);
    EXPECT_DOUBLE_EQ(report.pareto[1].cumulative, 1.0);

    // A retest on the other station is a first attempt there.
    ASSERT_EQ(report.stations.size(), 2u);
    EXPECT_EQ(report.stations[0].key, "st-1");
    EXPECT_EQ(report.stations[0].summary.records, 11);
    // st-1 saw 11 records and failed SN03, SN07 and SN11. SN15 was incomplete on st-2 first, but
    // its pass here still counts as a first attempt.
    EXPECT_DOUBLE_EQ(report.stations[0].summary.firstPassYield, 8.0 / 11);
    EXPECT_EQ(report.stations[1].summary.records, 13);
    EXPECT_EQ(report.stations[1].summary.incomplete, 1);

    ASSERT_EQ(report.hours.size(), 2u);
    EXPECT_EQ(report.hours[0].key, "2026-12-15T08");
    // Indexes 0 to 11 fall in this hour: 12 records less the retests of SN03 and SN07.
    EXPECT_EQ(report.hours[0].summary.units, 10);
    EXPECT_EQ(report.hours[0].summary.retests, 2);
    EXPECT_DOUBLE_EQ(report.hours[0].summary.finalYield, 1.0);
    EXPECT_DOUBLE_EQ(report.hours[1].summary.firstPassYield, 0.8);
    // SN11 is the one unit of ten that never passed; SN15 was incomplete and then passed within
    // the same hour.
    EXPECT_DOUBLE_EQ(report.hours[1].summary.finalYield, 0.9);

    ASSERT_EQ(report.measurements.size(), 2u);
    const MeasurementReport& lin = report.measurements[0];
    EXPECT_EQ(lin.name, "linearity");
    EXPECT_EQ(lin.upper, 0.45);
    EXPECT_FALSE(lin.lower);
    ASSERT_EQ(lin.points.size(), 24u);
    EXPECT_EQ(lin.points.front().serial, "SN01") << "oldest first";
    EXPECT_NEAR(lin.stats.mean, 0.24, 1e-12);
    // The moving ranges are 15 of 0.02, one of 0.04 where the drift starts, and 7 of 0.02: 0.48
    // over 23 steps.
    EXPECT_NEAR(lin.stats.chart.sigma, 0.48 / 23 / 1.128, 1e-9);
    EXPECT_NEAR(*lin.stats.cpk, (0.45 - 0.24) / (3 * 0.48 / 23 / 1.128), 1e-6);
    // The drift: the last five beyond 3σ, the last completing every rule.
    for (std::size_t i = 19; i < 24; ++i)
        EXPECT_EQ(lin.stats.chart.flags[i].front(), R1) << i;
    // Index 16 is the first value above the mean, 0.25 against 0.24, so index 23 is the eighth in
    // a row on that side.
    EXPECT_EQ(lin.stats.chart.flags[23], (Rules { R1, R2, R3, R4 }));
    EXPECT_EQ(lin.points[23].serial, test::kHostileSerial);
    const MeasurementReport& rate = report.measurements[1];
    EXPECT_EQ(rate.lower, 133.0);
    // The values cycle 1.5 either side of 200 and σ is about 1.73, so none is beyond 1σ, and each
    // 200 on the centre breaks a run.
    EXPECT_EQ(rate.flagged, 0);
}

TEST(RecordFilter, TimesAreReadAsUtcInTheStoredForm)
{
    struct Case {
        const char* text;
        // True for the end of a range. A bare date then moves to midnight of the next day, so that
        // day is included; once an hour is given the flag changes nothing.
        bool upper;
        const char* stored; // nullptr: refused
    };
    // The accepted rows include carries over a month, a year and a leap day. The refused ones
    // include an impossible date, hour 24, a zone offset, and text after a valid date.
    const std::vector<Case> cases = {
        { "2026-12-15", false, "2026-12-15T00:00:00.000Z" },
        { "2026-12-15", true, "2026-12-16T00:00:00.000Z" }, // the whole day
        { "2026-12-31", true, "2027-01-01T00:00:00.000Z" },
        { "2028-02-28", true, "2028-02-29T00:00:00.000Z" },
        { "2026-12-15T10", true, "2026-12-15T10:00:00.000Z" }, // a time bounds where it says
        { "2026-12-15T10:30", false, "2026-12-15T10:30:00.000Z" },
        { "2026-12-15 10:30:15Z", false, "2026-12-15T10:30:15.000Z" },
        { "2026-12-15T10:30:15.5", false, "2026-12-15T10:30:15.500Z" },
        { "2026-12-15T10:30:15.123Z", false, "2026-12-15T10:30:15.123Z" },
        { "2026-02-30", false, nullptr },
        { "2026-12-15T24:00", false, nullptr },
        { "2026-12-15T10:30+02:00", false, nullptr },
        { "15.12.2026", false, nullptr },
        { "2026-12-15'; DROP TABLE units; --", false, nullptr },
        { "", false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string stored;
        std::string error;
        const bool ok = ParseFilterTime(c.text, c.upper, stored, error);
        EXPECT_EQ(ok, c.stored != nullptr) << error;
        // stored is compared only when a result is expected, since comparing a string with a null
        // pointer is undefined.
        if (ok && c.stored) {
            EXPECT_EQ(stored, c.stored);
        }
        // Each refusal must come with a message for the user.
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
} // namespace tavik
