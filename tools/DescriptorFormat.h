#pragma once
// How the descriptor dialog reads an index text and shows a string buffer.

#include <cstdint>
#include <span>
#include <string>

namespace tavik {

// The leading decimal number of the text as strtol reads it: leading blanks,
// an optional sign, digits up to the first non-digit; 0 without digits.
long ParseDescriptorIndex(const std::string& text);

// Every byte as "%02x " with "\r\n" after each sixteenth.
std::string FormatDescriptorBytes(std::span<const std::uint8_t> bytes);

} // namespace tavik
