#pragma once
// Where one value of a report descriptor's item sits in its report, and the
// logical range it reads in. The parsed item (HidField), each value the
// digitizer map gives a role (RoleField, ButtonArrayField) and the decoder
// that reads them all hold one, rather than a copy of each of its members.

#include <cstdint>
#include <span>

namespace tavik {

// Reads one value from a report (the report's bytes including its id byte
// when numbered): little-endian at `bitOffset`, `size` bits, sign-extended
// when `isSigned`. Bits past the end of the report read as 0.
std::int64_t ExtractFieldValue(
    std::span<const std::uint8_t> report, std::uint32_t bitOffset, std::uint16_t size, bool isSigned);

struct FieldLocation {
    std::uint8_t reportId = 0; // 0 for an unnumbered report
    std::uint32_t bitOffset = 0; // counting the id byte of a numbered report
    std::uint16_t size = 0; // bits per value
    std::int64_t logicalMin = 0, logicalMax = 0;

    // A value reads signed when the logical minimum is negative, as the kernel reads it.
    bool IsSigned() const { return logicalMin < 0; }

    // Value `index` of an item whose first value sits here.
    FieldLocation Value(std::uint32_t index) const
    {
        FieldLocation value = *this;
        value.bitOffset = bitOffset + index * size;
        return value;
    }

    // Whether the report is long enough to carry the whole value.
    bool Fits(std::span<const std::uint8_t> report) const { return (bitOffset + size + 7) / 8 <= report.size(); }

    std::int64_t Read(std::span<const std::uint8_t> report) const
    {
        return ExtractFieldValue(report, bitOffset, size, IsSigned());
    }
};

} // namespace tavik
