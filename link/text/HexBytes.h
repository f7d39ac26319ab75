#pragma once
// Hex numbers and hex bytes written as text: report rows, recordings,
// descriptor files, interface paths. Digits of either case; no sign.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavik {

// The value of one to `maxDigits` (at most 8) hex digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits, std::size_t maxDigits = 8);

// A byte written as exactly two hex digits.
std::optional<std::uint8_t> ParseHexByte(std::string_view token);

// What a text of hex bytes may hold besides blank-separated two-digit bytes.
struct HexBytesOptions {
    bool commas = false; // a comma separates bytes as a blank does
    bool comments = false; // '#' starts a comment that runs to the end of the line
    bool prefixes = false; // "0x" or "0X" may lead a token
    // A token of one digit is a byte, and an even run of more digits is that
    // many bytes, two digits each.
    bool looseDigits = false;
};

// Appends the bytes of `text` to `bytes`. False at the first token that is
// not a byte (or bytes), with the bytes before it appended.
bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes, const HexBytesOptions& options = {});

} // namespace tavik
