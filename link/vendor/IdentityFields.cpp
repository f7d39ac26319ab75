/*
 * Turns raw identity data (descriptor bytes, a release number, an interface path) into numbers and
 * text. The functions keep no state between calls. CopyToField relies on UTF-8 input, such as
 * Utf16LeToUtf8 produces, to find where a character may be cut.
 */
#include "link/vendor/IdentityFields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavik {

TabletGeometry ParseGeometry(std::span<const std::uint8_t, 64> g)
{
    TabletGeometry geometry;
    // The third byte of each axis sits apart from the other two. Bytes 0x10, 0x27 and 1 at 0, 1
    // and 10 give 16 + 9984 + 65536 = 75536.
    geometry.maxX = g[0] + 256 * g[1] + 65536 * g[10];
    geometry.maxY = g[2] + 256 * g[3] + 65536 * g[11];
    geometry.maxPressure = g[6] + 256 * g[7];
    return geometry;
}

namespace {

// Expects a code point that is not a surrogate; the caller replaces unpaired ones first. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes)
{
    constexpr std::uint32_t kReplacement = 0xFFFD;
    // An odd last byte is ignored.
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) { return static_cast<std::uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };

    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = unit(i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u < 0xDC00) {
            // A high surrogate in the last unit gets 0 as its partner and so counts as unpaired.
            const std::uint32_t next = i + 1 < units ? unit(i + 1) : 0;
            if (next >= 0xDC00 && next < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips
                // the low half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
            } else {
                AppendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u < 0xE000) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

void CopyToField(std::string_view text, char* field, std::size_t width)
{
    if (width == 0)
        return;
    // Keeps one byte for the terminating zero. "aé" is three bytes, so a width of 3 starts at n =
    // 2, inside the é, and backs off to copy just "a".
    std::size_t n = std::min(text.size(), width - 1);
    // Back off continuation bytes so the cut lands before a sequence's lead byte.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

std::string BcdReleaseText(std::uint16_t bcd)
{
    if (bcd == 0)
        return {};
    // The longest result, "ff.ff" with its zero, takes six bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%x.%02x", unsigned { bcd } >> 8, unsigned { bcd } & 0xFFu);
    return text;
}

std::string IdTextFromPath(std::string_view path, std::string_view lower, std::string_view upper)
{
    const std::size_t a = path.find(lower);
    const std::size_t b = path.find(upper);
    std::size_t at = std::string_view::npos;
    if (a != std::string_view::npos && b != std::string_view::npos)
        at = std::max(a, b);
    else
        at = a != std::string_view::npos ? a : b;
    if (at == std::string_view::npos)
        return {};
    // The length of `lower` is used whichever marker matched, so both must be equally long. A path
    // that ends early gives fewer than four characters.
    return std::string(path.substr(at + lower.size(), 4));
}

} // namespace tavik
