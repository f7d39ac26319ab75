/*
 * Checks and repairs UTF-8 by stepping through the bytes one sequence at a time. Both public
 * functions advance by the length SequenceLength reports. On 0 the validator stops, while the
 * replacer writes U+FFFD and steps past the bad run.
 */
#include "ui/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace tavik {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool IsContinuation(char c)
{
    return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

// The length of the well-formed sequence at i, or 0 when it is ill-formed.
std::size_t SequenceLength(std::string_view bytes, std::size_t i)
{
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed. Both callers keep i below the size,
    // so the subtraction cannot wrap.
    if (bytes.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(bytes[i + k]))
            return 0;
        code = (code << 6) | (static_cast<std::uint8_t>(bytes[i + k]) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form
    // needs.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view bytes)
{
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = SequenceLength(bytes, i); length > 0) {
            result.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        result += kReplacementCharacter;
        // The bad byte and the continuation bytes that belong to it make one sequence.
        const std::size_t end = std::min(bytes.size(), i + 4);
        // For E2 82 41 this skips E2 and 82 and stops at 41, giving one U+FFFD followed by "A".
        for (++i; i < end && IsContinuation(bytes[i]);)
            ++i;
    }
    return result;
}

} // namespace tavik
