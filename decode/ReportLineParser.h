#pragma once
// Reads one report from a line of text: plain hex bytes, or a row of a capture
// file in text or CSV form (number, time, then the bytes as the last field).

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavik {

enum class LineKind {
    Report, // bytes holds the report
    Skip, // blank line or a capture file's header line
    Invalid, // not hex
};

struct ParsedLine {
    LineKind kind = LineKind::Skip;
    std::vector<std::uint8_t> bytes;
};

ParsedLine ParseReportLine(std::string_view line);

} // namespace tavik
