// A unit's report rate from read stamps: the station's late reads must not move it.
#include "qc/StateRate.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

struct StampRun {
    std::int64_t startUs;
    std::vector<std::int64_t> intervalsUs;
};

double RateOf(const std::vector<StampRun>& runs)
{
    StateRate rate;
    for (const StampRun& run : runs) {
        std::int64_t t = run.startUs;
        rate.Add(t, false);
        for (std::int64_t dt : run.intervalsUs)
            rate.Add(t += dt, true);
    }
    return rate.PerSecond();
}

std::vector<std::int64_t> Repeat(std::vector<std::int64_t> pattern, int times)
{
    std::vector<std::int64_t> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

TEST(StateRate, TheUnitsPaceWhateverTheReaderDid)
{
    const struct {
        const char* name;
        std::vector<StampRun> runs;
        double perSecond;
    } cases[] = {
        { "steady 5 ms", { { 0, Repeat({ 5000 }, 40) } }, 200 },
        { "a slow unit", { { 0, Repeat({ 10000 }, 40) } }, 100 },
        // Read stamps of a 200 Hz unit on a station with both cores busy: the reader woke in
        // this rhythm, and the median single interval was 6.1 ms (164/s).
        { "a reader woken in a rhythm", { { 0, Repeat({ 6564, 12005, 11, 1420 }, 4) } }, 200 },
        // Runs too short for a window are paced as a whole; the time between runs is no interval.
        { "short runs", { { 0, { 5000, 5000 } }, { 100000, { 5000, 5000, 5000 } }, { 400000, { 5000 } } }, 200 },
        { "no interval", { { 0, {} } }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RateOf(c.runs), c.perSecond, 0.5) << c.name;
}

TEST(StateRate, AStallWithItsBurstKeepsThePace)
{
    // 200 Hz, the reader away for 30 ms once: six reports read 20 µs apart after it.
    StateRate rate;
    std::int64_t sent = 0;
    rate.Add(sent, false);
    for (int i = 0; i < 20; ++i)
        rate.Add(sent += 5000, true);
    const std::int64_t back = sent + 30000;
    for (int i = 1; i <= 6; ++i)
        rate.Add(back + i * 20, true);
    sent += 30000;
    for (int i = 0; i < 20; ++i)
        rate.Add(sent += 5000, true);
    EXPECT_NEAR(rate.PerSecond(), 200, 0.5);
    EXPECT_EQ(rate.Intervals(), 46u);
}

} // namespace
} // namespace tavik
