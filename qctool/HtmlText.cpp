/*
 * Prepares text and figures for a page or a link. HtmlEscape walks its input one UTF-8 sequence at
 * a time, using Utf8Length to tell whole characters from stray bytes, and writes entities for the
 * characters that markup gives a meaning. UrlEncode works on plain bytes and does not check the
 * encoding. Num and PercentText format figures for reading, so they round and should not feed
 * further calculation.
 */
#include "qctool/HtmlText.h"

#include <cmath>
#include <cstdio>

namespace tavik {

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80)
        return 1;
    // The lead byte fixes the length, its share of the code bits, and the smallest code that needs
    // this length. For C2 A9 the code starts as 2 and becomes 2 * 64 + 0x29 = 0xA9, which is at
    // least 0x80, so the length is 2.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
        code = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end when the text was cut
    // inside a character.
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms, such as C0 AF, which would decode to 0x2F, as well as surrogates and
    // codes past the end of Unicode.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8Length(text, i);
        if (n == 0) {
            // Only one byte is skipped, so reading picks up again at the next good character: E2
            // 82 followed by "A" gives two replacement characters and then the "A".
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // Each input character is handled once and the output is not read again, so the "&" of a
        // written entity is not escaped a second time. Text that is already escaped does get
        // escaped again.
        switch (const char c = text[i++]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Control characters other than tab and newline have no place in a page.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

std::string UrlEncode(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Bytes from 0x80 up may be negative as char, and the shift below would then give a
        // negative index into the digits.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out += ch;
        } else {
            // Applies to each byte, so "é" in UTF-8 becomes %C3%A9; a space becomes %20, not "+".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string Num(double value, int digits)
{
    if (!std::isfinite(value))
        return "–";
    char buf[40];
    // Digits are significant ones, not decimals: with 4, 0.5 stays 0.5 and 123456 turns into
    // 1.235e+05.
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

std::string PercentText(double fraction)
{
    char buf[40];
    // Takes a fraction, not a percentage, and always shows one decimal, so 1.0 reads "100.0 %".
    std::snprintf(buf, sizeof buf, "%.1f %%", fraction * 100.0);
    return buf;
}

} // namespace tavik
