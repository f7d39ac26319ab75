#include "link/pen/LivePenDecoder.h"
#include "tests/link/ReportBytes.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

class CountingSink final : public DecoderSink {
public:
    void SendEcho(const std::array<std::uint8_t, 6>&) override { ++echoes; }
    void OnPenQueued(const TabletEvent&) override { ++pens; }
    int echoes = 0, pens = 0;
};

// Reports arrive led by their id byte, 0 when the descriptor numbers none;
// the fields are read after it either way.
TEST(LivePenDecoder, QueuesEventsOfNumberedAndUnnumberedReportsWithTheirAxes)
{
    // Tip and in-range bits, X and Y of 16 bits, X tilt; with and without report id 5.
    const std::string body = "09 20 A1 00 09 42 09 32 15 00 25 01 75 01 95 02 81 02 95 06 81 03 05 01 09 30 09 31 "
                             "26 FF 7F 75 10 95 02 81 02 05 0D 09 3D 15 C4 25 3C 75 08 95 01 81 02 C0 C0";
    struct Case {
        const char* name;
        std::string descriptor;
        std::string report;
    } const cases[] = {
        { "numbered", "05 0D 09 02 A1 01 85 05 " + body, "05 03 E8 03 D0 07 F6" },
        { "unnumbered", "05 0D 09 02 A1 01 " + body, "00 03 E8 03 D0 07 F6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pen = PenInterfaceFromDescriptor(test::Hex(c.descriptor));
        ASSERT_TRUE(pen);
        csLock lock;
        DataReadySignal signal;
        TabletEventQueue queue(lock, signal);
        RawReportHookSlot hook;
        std::vector<std::uint8_t> seen;
        hook.Set([&](const std::uint8_t* r, std::int32_t n) {
            seen.assign(r, r + n);
            return 0;
        });
        CountingSink sink;
        PenAxesSlot axes;
        LivePenDecoder decoder(*pen, queue, hook, &sink, axes);

        auto report = test::Hex(c.report);
        decoder.Decode(report, 42);
        EXPECT_EQ(seen, report) << "the hook sees the report as read";
        const StampedEvent e = queue.PopStamped();
        EXPECT_EQ(e.stampUs, 42);
        EXPECT_EQ(e.event.kind, Pen);
        EXPECT_EQ(e.event.penState, PenDown);
        EXPECT_EQ(e.event.x, 1000);
        EXPECT_EQ(e.event.y, 2000);
        EXPECT_EQ(sink.pens, 1);
        ASSERT_TRUE(axes.Latest());
        EXPECT_EQ(axes.Latest()->tiltX, -10);
    }
}

// The in-range bit (or a touching tip) keeps the pen in range; a report with
// neither ends it, also when it lifts the tip first.
TEST(LivePenDecoder, PenInRangeFollowsTheInRangeBitAndTheTip)
{
    // Byte 1: bit 0 tip, bit 1 in range; then X and Y of 16 bits.
    const auto pen = PenInterfaceFromDescriptor(test::Hex("05 0D 09 02 A1 01 85 05 09 20 A1 00 09 42 09 32 15 00 25 01 "
                                                          "75 01 95 02 81 02 95 06 81 03 05 01 09 30 09 31 26 FF 7F "
                                                          "75 10 95 02 81 02 C0 C0"));
    ASSERT_TRUE(pen);
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    RawReportHookSlot hook;
    PenAxesSlot axes;
    LivePenDecoder decoder(*pen, queue, hook, nullptr, axes);
    EXPECT_FALSE(decoder.PenInRange());
    const struct {
        const char* report;
        bool inRange;
    } steps[] = {
        { "05 02 10 00 10 00", true }, // hovering
        { "05 03 10 00 10 00", true }, // touching
        { "05 00 10 00 10 00", false }, // gone while touching: lifted, then left
        { "05 01 10 00 10 00", true }, // a touching tip without the in-range bit
        { "05 00 10 00 10 00", false },
    };
    for (const auto& step : steps) {
        auto report = test::Hex(step.report);
        decoder.Decode(report);
        EXPECT_EQ(decoder.PenInRange(), step.inRange) << step.report;
    }
}

} // namespace
} // namespace tavik
