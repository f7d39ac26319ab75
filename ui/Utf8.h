#pragma once
// UTF-8 validation for text read from outside (language files).

#include <string_view>

namespace tavik {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

} // namespace tavik
