#pragma once
// UTF-8 validation for text read from outside (language files).

#include <string>
#include <string_view>

namespace tavik {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence (a bad lead byte with the
// continuation bytes it claims) replaced by U+FFFD; well-formed text is unchanged.
std::string ReplaceInvalidUtf8(std::string_view bytes);

} // namespace tavik
