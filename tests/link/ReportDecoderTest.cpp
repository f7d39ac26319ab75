/*
 * Feeds reports written as hex to the decoder and checks the events it queues. Pen reports carry a
 * status byte that tells hover, contact and leave apart, F0 reports carry held keys and a wheel
 * byte, and F8 reports ask for an echo, which goes to the sink instead of the queue. The decoder
 * remembers contact, keys and wheel phase from one report to the next, so the order within a
 * sequence matters and unrelated cases each start with a new decoder. Most sequences stand in one
 * table, and the separate tests cover field values, report lengths, the hook and the pen's range.
 */
#include "link/vendor/ReportDecoder.h"
#include "tests/link/ReportBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavik {
namespace {

using test::Hex;

// Keeps what the decoder hands over besides the queue: the bytes of each echo, and each pen event
// reported as queued.
struct RecordingSink : DecoderSink {
    std::vector<std::array<std::uint8_t, 6>> echoes;
    std::vector<TabletEvent> penQueued;
    void SendEcho(const std::array<std::uint8_t, 6>& b) override { echoes.push_back(b); }
    void OnPenQueued(const TabletEvent& e) override { penQueued.push_back(e); }
};

// A fresh decoder for each test, as the program has one for its whole life.
struct Decoding {
    // The decoder is declared last because it is built from the members above it. They are also
    // destroyed after it, so what it points to outlives it.
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue { lock, signal };
    RawReportHookSlot hook;
    RecordingSink sink;
    ReportDecoder decoder { queue, hook, &sink };

    // Returns the events of all the reports in one list, so a report that yields nothing leaves no
    // gap. The decoder's state carries over from report to report and from one call to the next.
    std::vector<TabletEvent> Feed(const std::vector<std::string>& reports)
    {
        std::vector<TabletEvent> events;
        for (const auto& r : reports) {
            auto bytes = Hex(r);
            decoder.Decode(bytes);
            // An empty queue pops an event of kind 0, which ends the drain.
            for (auto e = queue.Pop(); e.kind != 0; e = queue.Pop())
                events.push_back(e);
        }
        return events;
    }
};

// One line per event, in the words an engineer uses.
std::string Describe(const TabletEvent& e)
{
    // Indexed by penState, so the order has to match the enum's values from 0 to 4. Other values
    // print "?" and never reach the array.
    static const char* states[] = { "Hover", "PenDown", "PenMove", "PenUp", "Leave" };
    switch (e.kind) {
    case Pen:
        return std::string("pen ") + (e.penState >= 0 && e.penState <= 4 ? states[e.penState] : "?");
    case Key:
        return "key " + std::to_string(e.keyMask) + (e.keyState ? " down" : " up");
    case Wheel:
        // A wheel event carries its step in penId. Only the plus sign is added by hand, as
        // to_string writes the minus itself. The mask is shown only when it isn't 0.
        return std::string("wheel ") + (e.penId > 0 ? "+" : "") + std::to_string(e.penId)
            + (e.keyMask ? " mask " + std::to_string(e.keyMask) : "");
    default:
        return "kind " + std::to_string(e.kind);
    }
}

struct Case {
    const char* name;
    std::vector<std::string> reports;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case with it; otherwise
// it would dump the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// With the id and status in front this makes 8 bytes, the shortest pen report that decodes; the
// table has a 7-byte one that yields nothing.
constexpr const char* kPad = " 00 00 00 00 00 00"; // bytes 2..7 of a pen report

class DecoderSequence : public ::testing::TestWithParam<Case> { };

TEST_P(DecoderSequence, YieldsExpectedEvents)
{
    // One decoder serves the whole case, so each report is judged against the ones before it.
    Decoding d;
    std::vector<std::string> got;
    for (const auto& e : d.Feed(GetParam().reports))
        got.push_back(Describe(e));
    EXPECT_EQ(got, GetParam().expected);
}

// In range without contact, in contact, and out of range.
const std::string A0 = std::string("02 A0") + kPad;
const std::string A1 = std::string("02 A1") + kPad;
const std::string C0 = std::string("02 C0") + kPad;

// A leave during contact gives PenUp, and only the next C0 gives Leave. A key press reports the
// whole mask held: 01 to 03 is "key 3 down". A partial release reports the bits let go, so 03 to
// 02 is "key 1 up", while releasing the last key reports -1. The wheel's phase is in byte 7: 00,
// 40, C0, 80, 00 is one forward cycle with a step on reaching C0 and another on reaching 00, and
// the reverse order steps back. A repeated phase yields nothing. When the last release and a step
// share a report, the -1 travels as the wheel event's mask.
INSTANTIATE_TEST_SUITE_P(Reports, DecoderSequence,
    ::testing::Values(Case { "ContactStateMachine", { A0, A1, A1, A0, C0, C0, C0 },
                          { "pen Hover", "pen PenDown", "pen PenMove", "pen PenUp", "pen Leave" } },
        Case { "LeaveWhileTouchingLiftsFirst", { A1, C0, C0 }, { "pen PenDown", "pen PenUp", "pen Leave" } },
        Case { "Id7IsId2", { std::string("07 A1") + kPad }, { "pen PenDown" } },
        Case { "Status00And01Rewritten", { std::string("02 00") + kPad, std::string("02 01") + kPad },
            { "pen Hover", "pen PenDown" } },
        Case { "Status85IsContact", { std::string("02 85") + kPad }, { "pen PenDown" } },
        Case { "OtherInRangeStatusIsHoverAndKeepsContact", { A1, std::string("02 2F") + kPad, A1 },
            { "pen PenDown", "pen Hover", "pen PenMove" } },
        Case { "UnknownStatusesIgnored",
            { std::string("02 90") + kPad, std::string("02 F1") + kPad, std::string("02 10") + kPad }, {} },
        Case { "OtherReportIdsIgnored", { std::string("01 A1") + kPad, std::string("00 A1") + kPad }, {} },
        Case { "KeysDownAndUp",
            { "02 F0 01 00 00 00 00 00", "02 F0 03 00 00 00 00 00", "02 F0 02 00 00 00 00 00",
                "02 F0 00 00 00 00 00 00" },
            { "key 1 down", "key 3 down", "key 1 up", "key -1 up" } },
        Case { "NothingHeldNoStepNoEvent", { "02 F0 00 00 00 00 00 00", "02 F0 00 00 00 00 00 40" }, {} },
        Case { "WheelPhase40Forward", { "02 F0 00 00 00 00 00 40", "02 F0 00 00 00 00 00 C0" }, { "wheel +1" } },
        Case { "WheelPhase80Backward", { "02 F0 00 00 00 00 00 80", "02 F0 00 00 00 00 00 C0" }, { "wheel -1" } },
        Case { "WheelPhase40Back", { "02 F0 00 00 00 00 00 40", "02 F0 00 00 00 00 00 40", "02 F0 00 00 00 00 00 00" },
            { "wheel -1" } },
        Case { "WheelFullCycles",
            { "02 F0 00 00 00 00 00 00", "02 F0 00 00 00 00 00 40", "02 F0 00 00 00 00 00 C0",
                "02 F0 00 00 00 00 00 80", "02 F0 00 00 00 00 00 00", "02 F0 00 00 00 00 00 80",
                "02 F0 00 00 00 00 00 C0", "02 F0 00 00 00 00 00 40", "02 F0 00 00 00 00 00 00" },
            { "wheel +1", "wheel +1", "wheel -1", "wheel -1" } },
        Case { "WheelRelativeCodes",
            { "02 F0 00 00 00 00 00 01", "02 F0 00 00 00 00 00 10", "02 F0 00 00 00 00 00 02",
                "02 F0 00 00 00 00 00 20", "02 F0 00 00 00 00 00 FF" },
            { "wheel +1", "wheel +1", "wheel -1", "wheel -1", "wheel -1" } },
        Case { "ReleaseWithWheelStepIsOneWheelEvent", { "02 F0 01 00 00 00 00 00", "02 F0 00 00 00 00 00 01" },
            { "key 1 down", "wheel +1 mask -1" } },
        Case { "EchoRequestsYieldNoEvent",
            { "02 F8 02 00 00 00 00 00 00 00 11 22 33 44 55 66", "07 F8 02 00 00 00 00 00 00 00 11 22 33 44 55 66" },
            {} },
        Case { "ShortReportsYieldNothing", { "02 A1 00 00 00 00 00", "02 F0 01 00 00", "02", "" }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// In range from the first pen report to a leave, also one that lifts the tip;
// key, wheel and unknown reports leave it as it was.
TEST(ReportDecoderTest, PenInRangeFollowsPenReportsOnly)
{
    const struct {
        std::string report;
        bool inRange;
    } steps[] = {
        { "02 F0 01 00 00 00 00 00", false },
        { A0, true },
        { A1, true },
        { "02 F0 00 00 00 00 00 01", true },
        { std::string("02 2F") + kPad, true },
        { C0, false }, // a PenUp event, yet the pen has gone
        { "02 F0 02 00 00 00 00 00", false },
        { std::string("02 90") + kPad, false },
        { A0, true },
        { C0, false },
        { C0, false },
    };
    Decoding d;
    EXPECT_FALSE(d.decoder.PenInRange());
    // One decoder runs through all the rows, so a row's answer depends on those before it: a key
    // report gives false at the start, and a wheel report gives true after A1.
    for (const auto& step : steps) {
        d.Feed({ step.report });
        EXPECT_EQ(d.decoder.PenInRange(), step.inRange) << step.report;
    }
}

TEST(ReportDecoderTest, PenFieldsAndHighCoordinateBytes)
{
    struct Row {
        std::string report;
        int x, y, pressure, penId, buttons;
    };
    // Bytes 6 and 7 hold pressure in the low 13 bits and the pen id in the top 3: 23 E1 is 0xE123,
    // so pressure 0x0123 and id 7. The buttons are the low four bits of the status, so 8A gives
    // 0xA. Bytes 10 and 11 extend x and y, each counting 65536 per unit, and count as 0 when the
    // report ends before them.
    const Row rows[] = {
        { "02 A0 E8 03 D0 07 23 E1 00 00", 1000, 2000, 0x0123, 7, 0 }, // L = 10: 16-bit coordinates
        { "02 A1 E8 03 D0 07 2C 01 00 00 01 02", 1000 + 65536, 2000 + 131072, 300, 0, 1 },
        { "02 A3 E8 03 D0 07 2C 01 00 00 01", 1000 + 65536, 2000, 300, 0, 3 }, // byte 11 absent
        { "02 8A FF FF FF FF FF FF 00 00", 0xFFFF, 0xFFFF, 0x1FFF, 7, 0xA },
    };
    for (const auto& row : rows) {
        Decoding d;
        const auto events = d.Feed({ row.report });
        // Stops the test here, because the next line would read past an empty list.
        ASSERT_EQ(events.size(), 1u) << row.report;
        const auto& e = events[0];
        EXPECT_EQ(e.x, row.x) << row.report;
        EXPECT_EQ(e.y, row.y) << row.report;
        EXPECT_EQ(e.pressure, row.pressure) << row.report;
        EXPECT_EQ(e.penId, row.penId) << row.report;
        EXPECT_EQ(e.penButtons, row.buttons) << row.report;
        // Pen and key events share one struct, so the fields of the other kind have to stay 0.
        EXPECT_EQ(e.keyMask, 0);
        EXPECT_EQ(e.keyState, 0);
        EXPECT_EQ(e.virtualKey, 0);
    }
}

// Bytes past the twelfth are never read: every status byte, under both pen
// report ids, decodes to the same events from a 12-byte and a 4,096-byte report,
// and never to more than one event per report.
TEST(ReportDecoderTest, EveryStatusByteDecodesAlikeAtAnyLengthAndAllOnesIsIgnored)
{
    // Sends 512 reports through a single decoder. Its state builds up along the way, but both
    // lengths use the same order of ids and statuses, so the two lists can be compared event by
    // event.
    auto decodeAll = [](std::size_t length) {
        Decoding d;
        std::vector<TabletEvent> events;
        for (std::uint8_t id : { 0x02, 0x07 }) {
            for (int status = 0; status < 256; ++status) {
                std::vector<std::uint8_t> report(length, 0);
                const std::uint8_t head[]
                    = { id, static_cast<std::uint8_t>(status), 0x34, 0x12, 0x78, 0x56, 0x2C, 0x21 };
                std::copy(std::begin(head), std::end(head), report.begin());
                d.decoder.Decode(report);
                std::size_t fromThisReport = 0;
                for (auto e = d.queue.Pop(); e.kind != 0; e = d.queue.Pop(), ++fromThisReport)
                    events.push_back(e);
                EXPECT_LE(fromThisReport, 1u) << "status " << status;
            }
        }
        return events;
    };
    const auto twelve = decodeAll(12);
    // Without this check, two empty lists would compare equal below and prove nothing.
    EXPECT_FALSE(twelve.empty());
    EXPECT_EQ(decodeAll(4096), twelve);

    // FF is neither a pen id nor a known status, so such a report has to give no event and no echo
    // at any length.
    for (std::size_t length : { 8u, 12u, 16u, 4096u }) {
        Decoding d;
        std::vector<std::uint8_t> allOnes(length, 0xFF);
        d.decoder.Decode(allOnes);
        EXPECT_EQ(d.queue.Pop().kind, 0) << length;
        EXPECT_TRUE(d.sink.echoes.empty()) << length;
    }
}

TEST(ReportDecoderTest, KeyEventsLeavePenFieldsZero)
{
    Decoding d;
    // The mask is low byte first: 05 01 is 0x105. A penState of 0 also means Hover, so a reader of
    // events has to look at the kind first.
    const auto events = d.Feed({ "02 F0 05 01 00 00 00 00" });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyMask, 0x105);
    EXPECT_EQ(events[0].x, 0);
    EXPECT_EQ(events[0].pressure, 0);
    EXPECT_EQ(events[0].penState, 0);
}

TEST(ReportDecoderTest, EchoNeedsNonZeroFirstByteAndAFullReport)
{
    Decoding d;
    // Only the first report qualifies: id 2, status F8, the 02 flag in byte 2, and bytes 10 to 15
    // present with byte 10 not 0. Those six bytes are echoed in order. The last report has 15
    // bytes, one too few.
    d.Feed({ "02 F8 02 00 00 00 00 00 00 00 11 22 33 44 55 66",
        "02 F8 02 00 00 00 00 00 00 00 00 22 33 44 55 66", // byte 10 is 0: ignored
        "02 F8 00 00 00 00 00 00 00 00 11 22 33 44 55 66", // flag bit not set
        "07 F8 02 00 00 00 00 00 00 00 11 22 33 44 55 66", // id 7 is not an echo request
        "02 F8 02 00 00 00 00 00 00 00 11 22 33 44 55" }); // too short to carry six bytes
    ASSERT_EQ(d.sink.echoes.size(), 1u);
    EXPECT_EQ(d.sink.echoes[0], (std::array<std::uint8_t, 6> { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 }));
}

TEST(ReportDecoderTest, HookSeesBytesBeforeRewritesAndCursorOnlyQueuedPens)
{
    Decoding d;
    std::vector<std::vector<std::uint8_t>> seen;
    d.hook.Set([&](const std::uint8_t* b, std::int32_t n) {
        seen.emplace_back(b, b + n);
        return 0;
    });
    // The decoder treats id 07 as 02 and status 00 as A0, yet the hook must get both as they
    // arrived. It is called for all four reports, also for the repeated C0 that yields no event.
    d.Feed({ "07 00 01 00 02 00 00 00 00 00", C0, C0, "02 F0 01 00 00 00 00 00" });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], Hex("07 00 01 00 02 00 00 00 00 00"));
    // Hover and the first Leave reach the cursor; the repeated Leave and the key do not.
    ASSERT_EQ(d.sink.penQueued.size(), 2u);
    EXPECT_EQ(d.sink.penQueued[1].penState, Leave);
}

TEST(ReportDecoderTest, StateSurvivesAcrossReportsOfOneDecoder)
{
    Decoding d;
    d.Feed({ A1 });
    // Contact is still set when the next Feed begins, which is why A0 gives a PenUp there and not
    // a Hover.
    EXPECT_EQ(d.decoder.State().contact, 1);
    // A tablet unplugged with the tip down lifts on its first report without contact.
    EXPECT_EQ(Describe(d.Feed({ A0 }).at(0)), "pen PenUp");
}

} // namespace
} // namespace tavik
