// The descriptor written again from a device's parsed form, as the Windows backend must: over
// every real pen digitizer of the fixtures, each pen role the original descriptor declares is
// found in the rebuilt one at the same place, with the same range and physical size.

#include "link/platform/windows/RebuiltDescriptor.h"

#include "link/hid/DigitizerMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavik {
namespace {

namespace fs = std::filesystem;

// What the HID class library would tell of the descriptor: its collections, and one probed
// field per input value of each variable item (arrays and constants are not described).
std::vector<std::uint8_t> RebuildFrom(const ReportDescriptor& d)
{
    std::vector<ProbedCollection> collections;
    for (const HidCollection& c : d.collections)
        collections.push_back(
            { static_cast<std::uint16_t>(c.usage >> 16), static_cast<std::uint16_t>(c.usage), c.type, c.parent });
    std::vector<ProbedField> fields;
    for (const HidField& f : d.fields) {
        if (f.kind != ReportKind::Input || f.IsConstant() || !f.IsVariable())
            continue;
        for (std::uint32_t i = 0; i < f.count; ++i) {
            const FieldLocation at = f.location.Value(i);
            ProbedField p;
            p.reportId = at.reportId;
            p.bitOffset = at.bitOffset - (d.numbered ? 8 : 0);
            p.bitSize = at.size;
            p.usagePage = static_cast<std::uint16_t>(f.UsageAt(i) >> 16);
            p.usage = static_cast<std::uint16_t>(f.UsageAt(i));
            p.logicalMin = static_cast<std::int32_t>(at.logicalMin);
            p.logicalMax = static_cast<std::int32_t>(at.logicalMax);
            p.physicalMin = static_cast<std::int32_t>(f.physicalMin);
            p.physicalMax = static_cast<std::int32_t>(f.physicalMax);
            p.unit = f.unit;
            p.unitExponent = f.unitExponent;
            p.relative = f.IsRelative();
            p.nullState = f.HasNullState();
            p.collection = f.collection;
            fields.push_back(p);
        }
    }
    return RebuildReportDescriptor(collections, fields);
}

// Every pen role of the pen applications, as "role: report/offset/size/min..max [mm]", sorted.
std::vector<std::string> PenRoles(const std::vector<std::uint8_t>& bytes)
{
    ReportDescriptor d;
    std::vector<std::string> roles;
    if (ParseHidReportDescriptor(bytes, d).error != DescriptorError::None)
        return { "unparsed" };
    const DigitizerMap map = MapDigitizer(d);
    if (!map.HasPen())
        return roles;
    for (const RoleField& r : map.fields) {
        const auto& pens = map.penApplications;
        if (std::find(pens.begin(), pens.end(), r.application) == pens.end() || r.role == DigitizerRole::Button)
            continue;
        const FieldLocation& l = r.location;
        std::string text = std::string(DigitizerRoleName(r.role)) + ": " + std::to_string(l.reportId) + "/"
            + std::to_string(l.bitOffset) + "/" + std::to_string(l.size) + "/" + std::to_string(l.logicalMin) + ".."
            + std::to_string(l.logicalMax);
        if (r.hasPhysical)
            text += " " + std::to_string(r.physicalLow) + ".." + std::to_string(r.physicalHigh);
        roles.push_back(text);
    }
    // Reports come out in id order, whatever order the original declared them in.
    std::sort(roles.begin(), roles.end());
    return roles;
}

TEST(RebuiltDescriptor, EveryPenRoleOfRealDigitizersKeepsItsPlaceRangeAndSize)
{
    std::vector<std::vector<std::uint8_t>> descriptors;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAVIK_TEST_DATA) / "digitizers")) {
        if (entry.path().extension() != ".bin")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        descriptors.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int pens = 0;
    for (const auto& original : descriptors) {
        ReportDescriptor d;
        if (ParseHidReportDescriptor(original, d).error != DescriptorError::None || !MapDigitizer(d).HasPen())
            continue;
        const std::vector<std::string> want = PenRoles(original);
        if (want.empty())
            continue; // a pen application that reports nothing of a pen
        ++pens;
        EXPECT_EQ(PenRoles(RebuildFrom(d)), want) << "descriptor " << pens;
    }
    EXPECT_GT(pens, 250);
}

TEST(RebuiltDescriptor, PaddingKeepsOffsetsAndOverlapsAreDropped)
{
    // Tip and in-range switches at bits 0 and 4 of report 2, X at 16 with 16 bits.
    const std::vector<ProbedCollection> pen = { { 0x0D, 0x02, 1, -1 } };
    std::vector<ProbedField> fields = {
        { 2, 16, 16, 1, 0x01, 0x30, 0, 32767, 0, 0, 0, 0, false, false, 0 },
        { 2, 0, 1, 1, 0x0D, 0x42, 0, 1, 0, 0, 0, 0, false, false, 0 },
        { 2, 4, 1, 1, 0x0D, 0x32, 0, 1, 0, 0, 0, 0, false, false, 0 },
        { 2, 20, 16, 1, 0x01, 0x31, 0, 32767, 0, 0, 0, 0, false, false, 0 }, // overlaps X: dropped
    };
    ReportDescriptor d;
    ASSERT_EQ(ParseHidReportDescriptor(RebuildReportDescriptor(pen, fields), d).error, DescriptorError::None);
    const DigitizerMap map = MapDigitizer(d);
    ASSERT_TRUE(map.HasPen());
    ASSERT_TRUE(map.Find(DigitizerRole::InRange));
    EXPECT_EQ(map.Find(DigitizerRole::InRange)->location.bitOffset, 8u + 4);
    ASSERT_TRUE(map.Find(DigitizerRole::X));
    EXPECT_EQ(map.Find(DigitizerRole::X)->location.bitOffset, 8u + 16);
    EXPECT_FALSE(map.Find(DigitizerRole::Y));
    EXPECT_EQ(d.reportBits[0][2], 32u);
}

} // namespace
} // namespace tavik
