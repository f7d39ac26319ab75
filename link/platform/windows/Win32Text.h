#pragma once
// UTF-8 and UTF-16 conversions at the Win32 boundary (Windows only).

#include <string>

namespace tavik {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, std::size_t length);

} // namespace tavik
