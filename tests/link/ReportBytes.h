#pragma once
// Test helper: reports written as hex text, the way engineers read them.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace tavik::test {

inline std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

} // namespace tavik::test
