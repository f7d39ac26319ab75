#pragma once
// A report descriptor written again from what the Windows HID class library tells of a
// device: it hands out only its parsed form, so each input value and switch is described by
// its capabilities, and its place in the report is found by writing it into an empty report
// (HidP_SetUsageValue / HidP_SetUsages) and seeing which bits it took. Gaps between them
// become constant padding, so every field keeps the bit offset it has on the wire. Array
// fields (button lists indexed by value) are left out: pens report through variables.

#include <cstdint>
#include <vector>

namespace tavik {

struct ProbedCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint8_t type = 0; // 0 physical, 1 application, 2 logical, ...
    std::int32_t parent = -1; // index into the collections, -1 at the top
};

// One input item: `count` values of `bitSize` bits from `bitOffset`, the report id byte not
// counted.
struct ProbedField {
    std::uint8_t reportId = 0; // 0: the device's reports carry no id
    std::uint32_t bitOffset = 0;
    std::uint16_t bitSize = 0;
    std::uint16_t count = 1;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0; // of every value (a value array repeats its one usage)
    std::int32_t logicalMin = 0, logicalMax = 0;
    std::int32_t physicalMin = 0, physicalMax = 0;
    std::uint32_t unit = 0;
    std::int32_t unitExponent = 0; // -8..7 as the unit exponent nibble says, else as given
    bool relative = false;
    bool nullState = false;
    std::int32_t collection = -1; // innermost enclosing collection
};

// The descriptor: the fields in report order, each inside its collections, with a Report ID
// item before each report's first field when any report has an id. Fields that overlap one
// placed before them are dropped.
std::vector<std::uint8_t> RebuildReportDescriptor(
    const std::vector<ProbedCollection>& collections, std::vector<ProbedField> fields);

} // namespace tavik
