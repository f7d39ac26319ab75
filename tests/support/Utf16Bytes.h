#pragma once
// Test helper: text as the UTF-16LE bytes a USB string descriptor carries.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavik::test {

inline std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

} // namespace tavik::test
