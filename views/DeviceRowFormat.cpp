#include "views/DeviceRowFormat.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace tavik {

namespace {

std::string FormatUpper(const char* format, std::int32_t value)
{
    char buffer[64];
    // The number is given for both conversions; %x shows a negative number as its
    // 32-bit two's complement, as the unsigned reading of the same argument.
    std::snprintf(buffer, sizeof buffer, format, value, static_cast<unsigned>(value));
    std::string text(buffer);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string FormatMaxPressureText(std::int32_t value)
{
    return FormatUpper("%6d   0x%04x", value);
}

std::string FormatMaxCoordinateText(std::int32_t value)
{
    return FormatUpper("%6d  0x%04x", value);
}

std::int32_t LeadingInteger(const std::string& text)
{
    // strtol instead of atoi: an overlong digit run saturates instead of being undefined.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

} // namespace tavik
