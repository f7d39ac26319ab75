/*
 * Reads hexadecimal text as one number, one byte or a run of bytes. ParseHexBytes skips separators
 * and comments, cuts out a token, takes off an allowed prefix and hands the rest to AppendToken,
 * which applies the strict two-digit rule or the loose one. A token is checked whole before its
 * bytes are appended, so a bad one adds nothing.
 */
#include "link/text/HexBytes.h"

#include "link/text/HexDigit.h"
#include "link/text/Tokens.h"

namespace tavik {

namespace {

// One token of a hex-bytes text, its "0x" already taken off.
bool AppendToken(std::string_view token, std::vector<std::uint8_t>& bytes, bool looseDigits)
{
    if (!looseDigits) {
        const auto byte = ParseHexByte(token);
        if (!byte)
            return false;
        bytes.push_back(*byte);
        return true;
    }
    // A bare "0x" arrives here empty and is refused. With loose digits "F" gives 15, "0A1B" gives
    // 10 and 27, and "ABC" fails for its odd length.
    if (token.empty() || (token.size() > 2 && token.size() % 2 != 0))
        return false;
    for (char c : token)
        if (HexDigit(c) < 0)
            return false;
    if (token.size() == 1) {
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(token[0])));
        return true;
    }
    for (std::size_t k = 0; k < token.size(); k += 2)
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(token[k]) * 16 + HexDigit(token[k + 1])));
    return true;
}

} // namespace

std::optional<std::uint32_t> ParseHexNumber(std::string_view digits, std::size_t maxDigits)
{
    // Eight digits fill 32 bits, so this cap keeps the sum below from overflowing even when
    // maxDigits is larger.
    if (digits.empty() || digits.size() > maxDigits || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<std::uint8_t> ParseHexByte(std::string_view token)
{
    if (token.size() != 2)
        return std::nullopt;
    const auto value = ParseHexNumber(token, 2);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes, const HexBytesOptions& options)
{
    const auto separates
        = [&](char c) { return IsBlank(c) || (options.commas && c == ',') || (options.comments && c == '#'); };
    std::size_t i = 0;
    while (i < text.size()) {
        if (options.comments && text[i] == '#') {
            // Stops at the newline, which the next round skips as a blank.
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (separates(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        // '#' ends a token too when comments are on: "12#34" yields 0x12 and then a comment.
        while (end < text.size() && !separates(text[end]))
            ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;
        if (options.prefixes && token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
            token.remove_prefix(2);
        if (!AppendToken(token, bytes, options.looseDigits))
            return false;
    }
    return true;
}

} // namespace tavik
