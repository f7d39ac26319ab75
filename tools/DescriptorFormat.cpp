/*
 * Converts between text and numbers for descriptors: a decimal index in, a hex dump out.
 */
#include "tools/DescriptorFormat.h"

#include <cstdio>
#include <cstdlib>

namespace tavik {

long ParseDescriptorIndex(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

std::string FormatDescriptorBytes(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Three characters per byte plus two per full sixteen: 32 bytes need 96 + 4 = 100.
    out.reserve(bytes.size() * 3 + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char group[4];
        std::snprintf(group, sizeof group, "%02x ", bytes[i]);
        out += group;
        if ((i + 1) % 16 == 0)
            out += "\r\n";
    }
    return out;
}

} // namespace tavik
