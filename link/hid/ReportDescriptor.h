#pragma once
// A HID report descriptor parsed into its collections and main-item fields,
// with every field placed at its bit offset in its report. The parser follows
// the Linux kernel's reading wherever real descriptors rely on it (signedness of
// maxima, unit-exponent nibbles, late usage pages), so a descriptor the kernel
// binds reads the same here.

#include "link/hid/FieldLocation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavik {

enum class ReportKind : std::uint8_t { Input = 0, Output = 1, Feature = 2 };

// Flags of an Input/Output/Feature item, as the item's data bits.
enum MainItemFlag : std::uint32_t {
    kFlagConstant = 1u << 0,
    kFlagVariable = 1u << 1,
    kFlagRelative = 1u << 2,
    kFlagWrap = 1u << 3,
    kFlagNonLinear = 1u << 4,
    kFlagNoPreferred = 1u << 5,
    kFlagNullState = 1u << 6,
    kFlagVolatile = 1u << 7,
    kFlagBufferedBytes = 1u << 8,
};

// A usage as page << 16 | id.
constexpr std::uint32_t HidUsage(std::uint32_t page, std::uint32_t id)
{
    return page << 16 | (id & 0xFFFF);
}

struct HidCollection {
    std::uint32_t usage = 0;
    std::uint8_t type = 0; // 0 physical, 1 application, 2 logical, ...
    std::int32_t parent = -1; // index into ReportDescriptor::collections, -1 at the top
};

// One Input/Output/Feature item: `count` values of `location.size` bits each.
struct HidField {
    ReportKind kind = ReportKind::Input;
    FieldLocation location; // of the first value; value i sits at location.Value(i)
    std::uint32_t count = 0;
    std::uint32_t flags = 0;
    std::int64_t physicalMin = 0, physicalMax = 0;
    std::uint32_t unit = 0;
    std::int32_t unitExponent = 0;
    std::int32_t collection = -1; // innermost enclosing collection, -1 outside any
    // Variable field: one usage per value (the last one repeats when the item
    // lists fewer). Array field: the usages its values index from logicalMin.
    std::vector<std::uint32_t> usages;

    bool IsConstant() const { return flags & kFlagConstant; }
    bool IsVariable() const { return flags & kFlagVariable; }
    bool IsRelative() const { return flags & kFlagRelative; }
    bool HasNullState() const { return flags & kFlagNullState; }
    std::uint32_t UsageAt(std::uint32_t index) const
    {
        if (usages.empty())
            return 0;
        return usages[index < usages.size() ? index : usages.size() - 1];
    }
};

enum class DescriptorError : std::uint8_t {
    None,
    Empty,
    Truncated,
    LongItem,
    ReportSizeTooLarge,
    ReportCountTooLarge,
    ReportIdZero,
    ReportTooLong,
    PushTooDeep,
    PopWithoutPush,
    CollectionsTooDeep,
    EndWithoutCollection,
    UnclosedCollection,
    TooManyUsages,
};

// One line of English for a parse error ("truncated item at byte 12" style, without the offset).
std::string_view DescribeDescriptorError(DescriptorError error);

struct ReportDescriptor {
    std::vector<HidCollection> collections;
    std::vector<HidField> fields; // in descriptor order
    bool numbered = false; // the descriptor declares Report ID items
    // Bits of each report, without the id byte, by kind and report id.
    std::array<std::array<std::uint32_t, 256>, 3> reportBits {};
    std::array<bool, 3> kindSeen {}; // an item of that kind occurs, even one of no bits

    // Bytes of the longest report of a kind including one report-id byte
    // (counted even when unnumbered); 0 when the descriptor has none of that kind.
    std::uint16_t LongestReportBytes(ReportKind kind) const;
};

struct DescriptorParse {
    DescriptorError error = DescriptorError::None;
    std::size_t errorOffset = 0; // byte offset of the item at fault
};

// Parses `bytes` into `out`. On error `out` holds what was read before the
// item at fault. Never reads outside `bytes`; memory stays bounded by the
// kernel's limits whatever the input.
DescriptorParse ParseHidReportDescriptor(std::span<const std::uint8_t> bytes, ReportDescriptor& out);

// A Null-state field whose value lies outside its logical range carries no data.
inline bool IsNullValue(const HidField& f, std::int64_t value)
{
    return f.HasNullState() && (value < f.location.logicalMin || value > f.location.logicalMax);
}

} // namespace tavik
