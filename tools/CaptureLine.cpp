/*
 * Builds one capture line by walking the columns in order and skipping hidden ones; text fields
 * are padded to a minimum width, CSV fields are joined by commas.
 */
#include "tools/CaptureLine.h"

namespace tavik {

namespace {

// Minimum widths of the text form's fields ("%-6s", "%-16s", "%-36s").
constexpr std::array<std::size_t, kColumnCount> kTextWidths { 6, 16, 36 };

} // namespace

std::optional<std::string> FormatCaptureLine(const ColumnTexts& texts, const ColumnShown& shown, int format)
{
    if (format != kCaptureText && format != kCaptureCsv)
        return std::nullopt;
    std::string line;
    bool first = true;
    for (int i = 0; i < kColumnCount; ++i) {
        if (!shown[i])
            continue;
        // The comma depends on what was already written, not on the index: with column 0 hidden
        // the CSV header is "Time,OriginData".
        if (format == kCaptureCsv && !first)
            line += ',';
        line += texts[i];
        // "No" gets four blanks to reach 6; the size test also keeps the unsigned subtraction from
        // wrapping.
        if (format == kCaptureText && texts[i].size() < kTextWidths[i])
            line.append(kTextWidths[i] - texts[i].size(), ' ');
        first = false;
    }
    line += "\r\n";
    return line;
}

std::string DefaultCaptureFileName(int format)
{
    switch (format) {
    case kCaptureText:
        return "output.txt";
    case kCaptureCsv:
        return "output.csv";
    case kCaptureHidRecorder:
        return "output.hid";
    default:
        return "output";
    }
}

} // namespace tavik
