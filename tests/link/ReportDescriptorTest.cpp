/*
 * Parses HID report descriptors written as hex and checks the fields that come out: their place in
 * the report, ranges, units, usages, flags and collections. A field comes into being only at a
 * main item such as Input (81), which takes up the settings read before it, so the range and unit
 * rows get a common tail that ends in one. Further tests check which descriptors are refused, how
 * a value is cut out of a report's bits, and when a value counts as null.
 */
#include "link/hid/ReportDescriptor.h"

#include "tests/link/ReportBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavik {
namespace {

// Checks the error code and returns the descriptor either way, so by default a caller also asserts
// that parsing succeeded.
ReportDescriptor Parse(const std::string& hex, DescriptorError expected = DescriptorError::None)
{
    ReportDescriptor d;
    EXPECT_EQ(ParseHidReportDescriptor(test::Hex(hex), d).error, expected) << hex;
    return d;
}

TEST(ReportDescriptor, RangesFollowTheKernelsSignednessRule)
{
    struct Row {
        std::string items;
        std::int64_t min, max;
    };
    // Items 15 and 25 set the logical minimum and maximum in one byte, 16 and 26 in two, 17 and 27
    // in four. With minimum 0 the maximum FF is 255; with minimum -1 the same byte is -1. An
    // unsigned four-byte maximum doesn't fit 32 signed bits, hence the 64-bit columns.
    const Row logical[] = {
        { "15 00 25 FF", 0, 255 }, // maximum unsigned while the minimum is not negative
        { "15 FF 25 FF", -1, -1 }, { "15 81 25 7F", -127, 127 }, { "16 00 80 26 FF 7F", -32768, 32767 },
        { "15 00 26 FF FF", 0, 65535 }, { "15 00 27 FF FF FF FF", 0, 4294967295 },
        { "17 00 00 00 80 27 FF FF FF 7F", std::numeric_limits<std::int32_t>::min(), 2147483647 },
        { "25 FF 15 FF", -1, 255 }, // the rule looks at the minimum in force when the maximum is read
    };
    for (const auto& row : logical) {
        // The tail declares one 8-bit variable input, the field that carries the range.
        const auto d = Parse(row.items + " 75 08 95 01 81 02");
        ASSERT_EQ(d.fields.size(), 1u);
        EXPECT_EQ(d.fields[0].location.logicalMin, row.min) << row.items;
        EXPECT_EQ(d.fields[0].location.logicalMax, row.max) << row.items;
    }
    // Items 35 and 45 are the physical pair and follow the same rule: C4 is -60 and 3C is 60.
    const Row physical[]
        = { { "35 00 45 FF", 0, 255 }, { "35 C4 45 3C", -60, 60 }, { "36 00 80 46 FF 7F", -32768, 32767 } };
    for (const auto& row : physical) {
        const auto d = Parse(row.items + " 75 08 95 01 81 02");
        EXPECT_EQ(d.fields[0].physicalMin, row.min) << row.items;
        EXPECT_EQ(d.fields[0].physicalMax, row.max) << row.items;
    }
}

TEST(ReportDescriptor, UnitExponentIsANibbleOrAWholeSignedByte)
{
    // 0D fits in a nibble and is read as four signed bits, 13 - 16 = -3. FD also uses the upper
    // nibble, so it is a signed byte, 253 - 256 = -3.
    const std::pair<std::string, int> rows[]
        = { { "55 0D", -3 }, { "55 07", 7 }, { "55 08", -8 }, { "55 00", 0 }, { "55 FD", -3 }, { "56 FE FF", -2 } };
    for (const auto& [items, exponent] : rows) {
        const auto d = Parse(items + " 66 11 00 75 08 95 01 81 02");
        EXPECT_EQ(d.fields[0].unitExponent, exponent) << items;
        EXPECT_EQ(d.fields[0].unit, 0x11u);
    }
}

TEST(ReportDescriptor, GlobalsPushAndPopWhileLocalsEndWithEachMainItem)
{
    // A4 saves the globals and B4 restores them, so the range -10 to 20 and the size 16 set in
    // between are gone by the first input. Usage 30 goes to that input only; the second has none
    // and starts 8 bits further on.
    const auto d = Parse("05 01 15 00 25 0A 75 08 95 01 A4 15 F6 25 14 75 10 B4 09 30 81 02 81 02");
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[0].location.size, 8);
    EXPECT_EQ(d.fields[0].location.logicalMin, 0);
    EXPECT_EQ(d.fields[0].location.logicalMax, 10);
    EXPECT_EQ(d.fields[0].usages, std::vector<std::uint32_t> { 0x10030 });
    EXPECT_TRUE(d.fields[1].usages.empty());
    EXPECT_EQ(d.fields[1].location.bitOffset, 8u);
}

// A full usage has its page in the upper 16 bits and its id in the lower 16, so usage 1 on page 9
// is 0x90001.
TEST(ReportDescriptor, UsageRangesExpandAndFourByteUsagesKeepTheirPage)
{
    // Buttons 1..3, then Desktop X named by a 4-byte usage while the page is Button.
    auto d = Parse("05 09 19 01 29 03 0B 30 00 01 00 75 01 95 04 81 02");
    EXPECT_EQ(d.fields[0].usages, (std::vector<std::uint32_t> { 0x90001, 0x90002, 0x90003, 0x10030 }));
    // A usage page that arrives after its usage still applies at the main item.
    d = Parse("09 30 05 01 75 08 95 01 81 02");
    EXPECT_EQ(d.fields[0].usages, std::vector<std::uint32_t> { 0x10030 });
    // A variable item with more values than usages repeats the last usage.
    d = Parse("05 09 19 01 29 02 75 01 95 04 81 02");
    EXPECT_EQ(d.fields[0].UsageAt(3), 0x90002u);
}

TEST(ReportDescriptor, ReportIdsCollectionsAndFlagsPlaceEachField)
{
    // Each report id keeps its own position, starting at bit 8 after the id byte. Report 3 gets
    // one bit at 8, report 4 its own field at 8, and on the return to report 3 the next field
    // starts at 9. The inner collection is closed by then, so the later fields belong to
    // collection 0.
    const auto d = Parse("05 0D 09 02 A1 01 85 03 09 20 A1 00 09 42 75 01 95 01 81 42 C0 "
                         "85 04 75 08 95 02 81 02 85 03 81 03 C0");
    ASSERT_EQ(d.collections.size(), 2u);
    EXPECT_EQ(d.collections[0].usage, 0xD0002u);
    EXPECT_EQ(d.collections[0].type, 1);
    EXPECT_EQ(d.collections[0].parent, -1);
    EXPECT_EQ(d.collections[1].usage, 0xD0020u);
    EXPECT_EQ(d.collections[1].parent, 0);
    ASSERT_EQ(d.fields.size(), 3u);
    const struct {
        int report;
        std::uint32_t offset;
        int collection;
        std::uint32_t flags;
    } want[] = { { 3, 8, 1, 0x42 }, { 4, 8, 0, 0x02 }, { 3, 9, 0, 0x03 } };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.fields[i].location.reportId, want[i].report) << i;
        EXPECT_EQ(d.fields[i].location.bitOffset, want[i].offset) << i;
        EXPECT_EQ(d.fields[i].collection, want[i].collection) << i;
        EXPECT_EQ(d.fields[i].flags, want[i].flags) << i;
    }
    EXPECT_TRUE(d.fields[0].HasNullState() && d.fields[0].IsVariable());
    EXPECT_TRUE(d.fields[2].IsConstant());
    EXPECT_TRUE(d.numbered);
    EXPECT_EQ(d.LongestReportBytes(ReportKind::Input), 4); // 17 bits of report 3, plus the id byte
    // A kind without fields is 0 bytes long; the id byte isn't counted for it.
    EXPECT_EQ(d.LongestReportBytes(ReportKind::Feature), 0);
}

TEST(ReportDescriptor, RefusesLongItemsAndUnboundedInput)
{
    // 76 01 01 asks for a size of 257 bits and 96 01 30 for a count of 12289. Settings with no
    // main item after them are accepted, while a descriptor with no bytes at all is an error.
    Parse("FE 02 10 AA BB", DescriptorError::LongItem);
    Parse("75 08 95 01", DescriptorError::None);
    Parse("76 01 01", DescriptorError::ReportSizeTooLarge);
    Parse("96 01 30", DescriptorError::ReportCountTooLarge);
    Parse("A1 01 81 02", DescriptorError::UnclosedCollection);
    Parse("", DescriptorError::Empty);
    // Arrays keep their whole usage list, so memory is capped over the descriptor.
    std::string many;
    // Each round lists usages 0 to 65535 for one array, so 22 rounds come to 1,441,792.
    for (int i = 0; i < 22; ++i)
        many += "19 00 2A FF FF 81 00 ";
    Parse(many, DescriptorError::TooManyUsages);
}

TEST(ReportDescriptor, ValuesAreLittleEndianBitFieldsSignedByTheirMinimum)
{
    // Offsets count from the lowest bit of byte 0, the id included. Offset 12 with 8 bits takes
    // the A of A5 as its low half and the C of 3C as its high half, giving 0xCA. Offset 30 with 3
    // bits takes the top two bits of F0 and the lowest of FF, all ones, which is -1 when signed.
    const auto report = test::Hex("02 A5 3C F0 FF 7F 80");
    struct Row {
        std::uint32_t offset;
        std::uint16_t size;
        bool isSigned;
        std::int64_t value;
    } rows[] = {
        { 8, 8, false, 0xA5 },
        { 8, 4, false, 0x5 },
        { 12, 4, false, 0xA },
        { 12, 8, false, 0xCA }, // across a byte boundary
        { 16, 16, false, 0xF03C },
        { 16, 16, true, static_cast<std::int16_t>(0xF03C) },
        { 32, 16, true, 0x7FFF },
        { 30, 3, true, -1 },
        { 48, 16, false, 0x80 }, // bits past the report read as zero
        { 8, 32, false, 0xFFF03CA5 },
        { 8, 0, true, 0 },
    };
    for (const auto& r : rows)
        EXPECT_EQ(ExtractFieldValue(report, r.offset, r.size, r.isSigned), r.value) << r.offset << "/" << r.size;

    HidField twist;
    twist.flags = kFlagVariable | kFlagNullState;
    twist.location.logicalMin = 0;
    twist.location.logicalMax = 359;
    // A value is null only if it lies outside the logical range and the field has the null-state
    // flag. The limit 359 itself is still a value, and without the flag even 0xFFFF is one.
    EXPECT_TRUE(IsNullValue(twist, 0xFFFF));
    EXPECT_FALSE(IsNullValue(twist, 359));
    twist.flags = kFlagVariable;
    EXPECT_FALSE(IsNullValue(twist, 0xFFFF));
}

} // namespace
} // namespace tavik
