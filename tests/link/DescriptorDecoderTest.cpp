#include "link/pen/DescriptorDecoder.h"
#include "tests/link/ReportBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

// Report 2: tip, barrel, eraser, in-range bits, X, Y, 12-bit pressure, tilt in degrees.
const std::string kPen = "05 0D 09 02 A1 01 85 02 09 20 A1 00 09 42 09 44 09 45 09 32 15 00 25 01 75 01 95 04 "
                         "81 02 95 04 81 03 05 01 09 30 26 FF 7F 75 10 95 01 81 02 09 31 26 FF 5F 81 02 "
                         "05 0D 09 30 26 FF 0F 81 02 09 3D 09 3E 15 C4 25 3C 75 08 95 02 81 02 C0 C0";
// Report 3: four pad buttons and a 72-position ring that reports "no finger" out of range.
const std::string kPad = "05 0D 09 39 A1 01 85 03 05 09 19 01 29 04 15 00 25 01 75 01 95 04 81 02 95 04 81 03 "
                         "05 01 09 38 15 00 25 47 75 08 95 01 81 42 C0";

struct Want {
    std::int32_t kind, penState, x, y;
    std::uint32_t pressure, buttons;
    std::int32_t keyMask = 0, keyState = 0, step = 0;
};

std::vector<DecodedEvent> DecodeAll(DescriptorDecoder& decoder, const std::vector<std::string>& reports)
{
    std::vector<DecodedEvent> events;
    DecodedReport out;
    for (const auto& r : reports) {
        decoder.Decode(test::Hex(r), out);
        events.insert(events.end(), out.events.begin(), out.events.begin() + static_cast<std::ptrdiff_t>(out.count));
    }
    return events;
}

DescriptorDecoder Make(const std::string& hex)
{
    ReportDescriptor d;
    EXPECT_EQ(ParseHidReportDescriptor(test::Hex(hex), d).error, DescriptorError::None);
    return DescriptorDecoder(MapDigitizer(d), d.numbered);
}

TEST(DescriptorDecoder, PenReportsBecomeTheStrokeEventsOfTheVendorDecoder)
{
    auto decoder = Make(kPen);
    const auto events = DecodeAll(decoder,
        {
            "02 08 10 00 20 00 00 00 00 00", // in range: hover
            "02 09 11 00 21 00 2C 01 F6 0A", // tip down, tilted -10/+10
            "02 0B 12 00 22 00 FF 0F 00 00", // moving with the barrel button
            "02 08 13 00 23 00 00 00 00 00", // tip up
            "02 00 13 00 23 00 00 00 00 00", // out of range
            "02 00 13 00 23 00 00 00 00 00", // still out: nothing more
            "05 08 10 00 20 00 00 00 00 00", // a report id the descriptor lacks
            "02 0D 14 00 24 00 64 00 00 00", // straight down with the eraser
            "02 00 14 00 24 00 00 00 00 00", // lifted out of range while touching
            "02 0C 15 00 25 00 50 00 00 00", // the eraser end alone touching: contact too
            "02 08 15 00 25 00 00 00 00 00", // lifted
        });
    const std::vector<Want> want = {
        { Pen, Hover, 0x10, 0x20, 0, 0 },
        { Pen, PenDown, 0x11, 0x21, 300, 1 },
        { Pen, PenMove, 0x12, 0x22, 4095, 3 },
        { Pen, PenUp, 0x13, 0x23, 0, 0 },
        { Pen, Leave, 0x13, 0x23, 0, 0 },
        { Pen, PenDown, 0x14, 0x24, 100, 9 },
        { Pen, PenUp, 0x14, 0x24, 0, 0 },
        { Pen, Leave, 0x14, 0x24, 0, 0 },
        { Pen, PenDown, 0x15, 0x25, 80, 8 },
        { Pen, PenUp, 0x15, 0x25, 0, 0 },
    };
    ASSERT_EQ(events.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& e = events[i].event;
        EXPECT_EQ(e.kind, want[i].kind) << i;
        EXPECT_EQ(e.penState, want[i].penState) << i;
        EXPECT_EQ(e.x, want[i].x) << i;
        EXPECT_EQ(e.y, want[i].y) << i;
        EXPECT_EQ(e.pressure, want[i].pressure) << i;
        EXPECT_EQ(e.penButtons, want[i].buttons) << i;
    }
    EXPECT_TRUE(events[1].axes.hasTilt);
    EXPECT_EQ(events[1].axes.tiltX, -10);
    EXPECT_EQ(events[1].axes.tiltY, 10);
    EXPECT_FALSE(events[1].axes.eraser);
    EXPECT_TRUE(events[5].axes.eraser);
    EXPECT_FALSE(events[5].axes.hasSerial);

    // A report cut short keeps the last position and decodes what it carries.
    DecodedReport out;
    decoder.Decode(test::Hex("02 08"), out);
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out.events[0].event.penState, Hover);
    EXPECT_EQ(out.events[0].event.x, 0x15);
}

TEST(DescriptorDecoder, PadButtonsAndRingBecomeKeyAndWheelEvents)
{
    auto decoder = Make(kPad);
    const auto events = DecodeAll(decoder,
        {
            "03 01 FF", // button 1 down, no finger on the ring
            "03 05 FF", // button 3 joins
            "03 04 FF", // button 1 released
            "03 00 FF", // all released
            "03 00 10", // finger lands: no step yet
            "03 00 11", // clockwise
            "03 00 10", // back
            "03 00 47", // across the wrap: 0x10 -> 71 is backwards
            "03 00 00", // 71 -> 0 is forwards
            "03 00 FF", "03 00 20", // lifted, then lands elsewhere: no step
        });
    const std::vector<Want> want = {
        { Key, 0, 0, 0, 0, 0, 0x1, 1 },
        { Key, 0, 0, 0, 0, 0, 0x5, 1 },
        { Key, 0, 0, 0, 0, 0, 0x1, 0 },
        { Key, 0, 0, 0, 0, 0, -1, 0 },
        { Wheel, 0, 0, 0, 0, 0, 0, 0, 1 },
        { Wheel, 0, 0, 0, 0, 0, 0, 0, -1 },
        { Wheel, 0, 0, 0, 0, 0, 0, 0, -1 },
        { Wheel, 0, 0, 0, 0, 0, 0, 0, 1 },
    };
    ASSERT_EQ(events.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& e = events[i].event;
        EXPECT_EQ(e.kind, want[i].kind) << i;
        EXPECT_EQ(e.keyMask, want[i].keyMask) << i;
        EXPECT_EQ(e.keyState, want[i].keyState) << i;
        if (e.kind == Wheel) {
            EXPECT_EQ(e.penId, want[i].step) << i;
        }
    }
}

TEST(DescriptorDecoder, ArrayPadButtonsHoldWhatTheirValuesName)
{
    // Report 4: two 8-bit values, each naming one of buttons 1..8 (0: none).
    auto decoder = Make("05 0D 09 39 A1 01 85 04 05 09 19 01 29 08 15 01 25 08 75 08 95 02 81 00 C0");
    const auto events = DecodeAll(decoder,
        {
            "04 00 00", // nothing held
            "04 03 00", // button 3
            "04 03 07", // and 7
            "04 07 00", // 3 released, in the other slot now
            "04 09 00", // out of range: none
        });
    const std::vector<std::pair<std::int32_t, std::int32_t>> want = { { 0x4, 1 }, { 0x44, 1 }, { 0x4, 0 }, { -1, 0 } };
    ASSERT_EQ(events.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(events[i].event.kind, Key) << i;
        EXPECT_EQ(events[i].event.keyMask, want[i].first) << i;
        EXPECT_EQ(events[i].event.keyState, want[i].second) << i;
    }
}

} // namespace
} // namespace tavik
