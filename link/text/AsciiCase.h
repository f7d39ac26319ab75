#pragma once
// ASCII case folding for hardware ids and interface paths.

#include <string>
#include <string_view>

namespace tavik {

// ASCII upper case; other bytes (UTF-8 sequences among them) are kept.
inline std::string ToUpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace tavik
