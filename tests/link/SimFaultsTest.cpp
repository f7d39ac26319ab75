/*
 * Checks how a text list of faults becomes a SimFaults, and what ApplySimFaults then does to a
 * script of simulated tablet reports. One test covers parsing alone, the next compares the script
 * before and after byte by byte, and the last sends the faulty script through ReportDecoder and
 * judges it by the events popped from the queue. Applying faults keeps the number and order of
 * reports, which is why before and after can be matched by index.
 */
#include "link/platform/sim/SimFaults.h"
#include "link/platform/sim/SimScript.h"
#include "link/vendor/ReportDecoder.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(SimFaults, ParsesEveryFaultAndNamesTheWrongEntry)
{
    SimFaults f;
    std::string error;
    ASSERT_TRUE(ParseSimFaults("key-dead=3,pressure-cap=70,stall-ms=400,product-id=0x1234,rate=100", f, error))
        << error;
    // The second call writes into the same SimFaults, so the values checked below come from both
    // lists: a field the new text does not mention keeps what the first call gave it.
    ASSERT_TRUE(ParseSimFaults("key-dead=8", f, error)) << error; // adds to the list
    EXPECT_EQ(f.deadKeys, (std::vector<int> { 3, 8 }));
    EXPECT_EQ(f.pressureCapPercent, 70);
    EXPECT_EQ(f.stallMs, 400);
    EXPECT_EQ(f.productId, std::uint16_t { 0x1234 });
    EXPECT_EQ(f.reportsPerSecond, 100);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        { "key-dead=9", "'key-dead=9': key-dead takes an express key from 1 to 8" },
        { "key-dead=", "key-dead takes" },
        { "pressure-cap=101", "pressure-cap takes" },
        { "stall-ms=-5", "stall-ms takes" },
        { "product-id=0x12345", "product-id takes" },
        { "product-id=12zz", "product-id takes" },
        { "rate=0", "rate takes" },
        { "rate=100,loud=1", "unknown fault 'loud=1'" },
        { "rate=100,", "unknown fault ''" },
    };
    // Parsing is all or nothing. In "rate=100,loud=1" the first entry is valid, yet the rate must
    // stay unset because the second is unknown, and the preset stall of 7 must survive. A trailing
    // comma counts as one more entry, an empty one.
    for (const auto& c : bad) {
        SimFaults g;
        g.stallMs = 7;
        error.clear();
        EXPECT_FALSE(ParseSimFaults(c.text, g, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(g.stallMs, 7) << "a rejected list changes nothing: " << c.text;
        EXPECT_FALSE(g.reportsPerSecond) << c.text;
    }
}

TEST(SimFaults, DeadKeysNeverReportAndPressureStaysUnderTheCap)
{
    const SimGeometry g;
    const auto script = BuildTabletScript(g, 12);
    SimFaults f;
    f.deadKeys = { 2, 3 };
    f.pressureCapPercent = 70;
    const auto faulty = ApplySimFaults(script, f, g);
    ASSERT_EQ(faulty.size(), script.size());

    // Integer division rounds the cap down: a maximum of 8191 at 70 percent gives 573370 / 100 =
    // 5733.
    const int cap = g.maxPressure * 70 / 100;
    int keyReports = 0;
    int capped = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const SimReport& before = script[i];
        const SimReport& after = faulty[i];
        if (before[1] == 0xF0) {
            ++keyReports;
            // Key n is bit n - 1 of byte 2, so K2 is 0x02 and K3 is 0x04, together the mask 0x06.
            EXPECT_EQ(after[2], before[2] & ~0x06) << i; // K2 and K3 gone, the others kept
            EXPECT_EQ(after[7], before[7]) << i; // the wheel is untouched
        } else if ((before[1] & 0xF0) == 0xA0) {
            // Pressure is 13 bits wide: byte 6 holds the low eight and the lower part of byte 7
            // the other five. The cap therefore has to rewrite byte 7 without disturbing its top
            // three bits.
            const int was = (before[6] | before[7] << 8) & 0x1FFF;
            const int now = (after[6] | after[7] << 8) & 0x1FFF;
            EXPECT_EQ(now, std::min(was, cap)) << i;
            EXPECT_EQ(after[7] & 0xE0, before[7] & 0xE0) << i; // the pen id bits stay
            capped += was > cap;
            EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.begin() + 6),
                std::vector<std::uint8_t>(before.begin(), before.begin() + 6))
                << i;
        }
    }
    // Without these two checks a script that had no key reports, or no pressure above the cap,
    // would pass the loop with nothing really tested.
    EXPECT_GT(keyReports, 8);
    EXPECT_GT(capped, 0);
    EXPECT_EQ(ApplySimFaults(script, SimFaults {}, g), script);
}

// What the decoder makes of two passes of a faulty script, as a looping tablet plays it.
TEST(SimFaults, DeadBarrelButtonsAndWheelDirectionsNeverReport)
{
    const struct {
        const char* faults;
        int up;
        int down;
        std::uint16_t barrels; // pen buttons ever seen
    } cases[] = {
        { "rate=200", 6, 6, 0x02 },
        { "barrel-dead=1", 6, 6, 0 },
        { "wheel-dead=up", 0, 6, 0x02 },
        { "wheel-dead=down", 6, 0, 0x02 },
    };
    const SimGeometry g;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        SimFaults f;
        std::string error;
        ASSERT_TRUE(ParseSimFaults(c.faults, f, error)) << error;
        const auto script = ApplySimFaults(BuildTabletScript(g, 12), f, g);
        csLock lock;
        DataReadySignal signal;
        TabletEventQueue queue { lock, signal };
        RawReportHookSlot hook;
        ReportDecoder decoder { queue, hook, nullptr };
        int up = 0;
        int down = 0;
        std::uint16_t barrels = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (SimReport report : script) {
                decoder.Decode(report);
                // Emptying the queue after each report keeps it far below its limit of 256 events,
                // past which the oldest would be dropped and the counts fall short.
                for (auto e = queue.Pop(); e.kind != 0; e = queue.Pop()) {
                    // The sign of penId is the direction of a wheel step. For pen events the mask
                    // 0x0E leaves out bit 0, which goes with contact, and keeps the barrel
                    // buttons.
                    if (e.kind == Wheel)
                        (e.penId > 0 ? up : down) += 1;
                    else if (e.kind == Pen)
                        barrels |= e.penButtons & 0x0E;
                }
            }
        }
        // One pass of the script steps the wheel three times each way, so two passes give 6 and 6
        // unless a direction is dead.
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(down, c.down);
        EXPECT_EQ(barrels, c.barrels);
    }
    SimFaults f;
    std::string error;
    EXPECT_FALSE(ParseSimFaults("wheel-dead=left", f, error));
    EXPECT_NE(error.find("wheel-dead takes the way the wheel never steps, up or down"), std::string::npos) << error;
    EXPECT_FALSE(ParseSimFaults("barrel-dead=4", f, error));
    EXPECT_NE(error.find("barrel-dead takes a barrel button from 1 to 3"), std::string::npos) << error;
}

} // namespace
} // namespace tavik
