/*
 * Converts between UTF-8 and UTF-16 in two passes, the first measuring the result and the second
 * filling a string of exactly that size. Empty input and failure both give an empty string.
 */
#include "link/platform/windows/Win32Text.h"

#include <windows.h>

namespace tavik {

std::wstring WideFromUtf8(const std::string& text)
{
    // The Win32 call takes its length as an int, and treats a length of 0 as an error.
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return {};
    const int length = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), wide);
    return result;
}

std::string Utf8FromWide(const wchar_t* text, std::size_t length)
{
    // The length is explicit, so `text` needs no terminator and SplitMultiString can pass a slice.
    if (length == 0 || length > 0x7FFFFFFF)
        return {};
    const int wide = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wide, result.data(), bytes, nullptr, nullptr);
    return result;
}

} // namespace tavik
