#pragma once
// Reads one report from a line of text: plain hex bytes, or a row of a capture
// file in text or CSV form (the shown ones of number, time and the bytes, in
// that order). A row is recognised by its shape; a line that fits both a row
// and plain bytes is reported, never guessed.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavik {

enum class LineKind {
    Report, // bytes holds the report
    Skip, // blank line, a capture file's header line or a row without bytes
    Invalid, // not hex bytes nor a capture row
    Ambiguous, // a row number or a report byte: "10     02 A0" could be either
};

struct ParsedLine {
    LineKind kind = LineKind::Skip;
    std::vector<std::uint8_t> bytes;
};

ParsedLine ParseReportLine(std::string_view line);

} // namespace tavik
