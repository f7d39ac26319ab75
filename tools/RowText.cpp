/*
 * Formats a row's number, time and report bytes as text, and reads the bytes back. FormatRowData
 * and ParseRowData share a layout of three characters per byte, so they must change together.
 */
#include "tools/RowText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tavik {

std::string FormatRowNumber(int number)
{
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%-4d", number);
    return std::string(text, static_cast<std::size_t>(n));
}

std::string FormatRowTime(const RowTime& t)
{
    // Four ints of up to 11 characters, three separators and the terminator come to exactly 48, so
    // even out-of-range fields are not cut.
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", t.hour, t.minute, t.second, t.millisecond);
    return std::string(text, static_cast<std::size_t>(n));
}

std::string FormatRowData(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The fill supplies the leading blanks: bytes 0A and FF give " 0A FF", and a count of 0 gives
    // an empty text.
    std::string text(count * 3, ' ');
    for (std::size_t i = 0; i < count; ++i) {
        text[i * 3 + 1] = kHex[bytes[i] >> 4];
        text[i * 3 + 2] = kHex[bytes[i] & 0x0F];
    }
    return text;
}

void ParseRowData(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    // Expects only 0-9 and upper-case A-F, unchecked: " 3C" gives 3 << 4 | 12 = 60.
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    bytes.clear();
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3)
        bytes.push_back(static_cast<std::uint8_t>(nibble(text[i + 1]) << 4 | nibble(text[i + 2])));
}

RowTime CurrentRowTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return RowTime { local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms) };
}

} // namespace tavik
