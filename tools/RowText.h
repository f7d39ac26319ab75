#pragma once
// The three texts of one row of the real-time data list, made from a raw report.
// Capture files write these texts unchanged, so their exact form matters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// Local wall-clock time of a row, to the millisecond.
struct RowTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// "%-4d": left-aligned, blank-padded to four characters, never cut.
std::string FormatRowNumber(int number);

// "HH:MM:SS.m": the milliseconds are not padded (7 ms gives ".7").
std::string FormatRowTime(const RowTime& time);

// " %02X" per byte: every byte led by one blank, upper-case hex.
std::string FormatRowData(const std::uint8_t* bytes, std::size_t count);
// The bytes of a data text as FormatRowData wrote it.
void ParseRowData(std::string_view text, std::vector<std::uint8_t>& bytes);

// The current local time.
RowTime CurrentRowTime();

} // namespace tavik
