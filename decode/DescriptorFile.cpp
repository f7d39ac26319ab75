/*
 * Turns the content of a descriptor file into bytes, and fields and decoded events into JSON text.
 * ReadDescriptorBytes tries raw binary first, then a recording, then plain hex; parsing the bytes
 * as a descriptor is left to its caller. The JSON functions return text without a line end, and
 * nothing is kept between calls. DecodedEventMembers leaves out the braces, which its caller adds.
 */
#include "decode/DescriptorFile.h"

#include "link/text/HexBytes.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace tavik {

namespace {

// One control byte other than tab, line feed or carriage return makes the content binary: a
// descriptor beginning 05 0D is settled by its first byte. Bytes from 0x80 up count as text; read
// as signed char they would be negative and fail the test.
bool IsText(std::string_view s)
{
    for (unsigned char c : s)
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return false;
    return true;
}

// Hex bytes separated by blanks or commas; a token of more digits is read two at a time.
constexpr HexBytesOptions kDescriptorHex { .commas = true, .comments = true, .prefixes = true, .looseDigits = true };

void AppendField(std::string& out, const char* name, std::int64_t value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, ",\"%s\":%" PRId64, name, value);
    out += buf;
}

void AppendField(std::string& out, const char* name, double value)
{
    // std::to_chars rounds the exact binary value, a tie to even (174.625 -> 174.62), the
    // same on every C library; printf's %.2f rounds ties away from zero on Windows.
    char buf[320]; // the widest double in fixed notation, two decimals
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, so the conversion always fits and the end pointer is valid.
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2).ptr;
    out += ",\"";
    out += name;
    out += "\":";
    out.append(buf, end);
}

} // namespace

bool ReadDescriptorBytes(std::string_view content, std::vector<std::uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    if (!IsText(content)) {
        bytes.assign(content.begin(), content.end());
        return true;
    }
    // A recording: the descriptor is the "R:" line, its byte count first.
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        // The last line may lack a line feed; start then lands past the end and the loop stops.
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view line = content.substr(start, end - start);
        start = end + 1;
        // The first R: line decides: if it is malformed the read fails, with no second try as
        // plain hex.
        if (line.substr(0, 2) != "R:")
            continue;
        const std::string_view rest = line.substr(2);
        std::size_t p = 0;
        while (p < rest.size() && rest[p] == ' ')
            ++p;
        // Digits are taken only while the count is below 1000000, so it cannot overflow.
        std::size_t count = 0, q = p;
        while (q < rest.size() && std::isdigit(static_cast<unsigned char>(rest[q])) && count < 1000000)
            count = count * 10 + static_cast<std::size_t>(rest[q++] - '0');
        // For "R: 3 05 0d 09" the count is 3 and the rest gives three bytes, which match. A
        // missing count or a differing number of bytes is refused.
        if (q == p || !ParseHexBytes(rest.substr(q), bytes, kDescriptorHex) || bytes.size() != count) {
            error = "the R: line is not a byte count followed by that many hex bytes";
            return false;
        }
        return true;
    }
    if (!ParseHexBytes(content, bytes, kDescriptorHex)) {
        error = "the text is neither hex bytes nor a recording with an R: line";
        return false;
    }
    return true;
}

std::string RoleFieldJson(const RoleField& f)
{
    std::string out = "{\"report\":" + std::to_string(f.location.reportId) + ",\"role\":\"";
    out += DigitizerRoleName(f.role);
    out += '"';
    if (f.role == DigitizerRole::Button)
        AppendField(out, "button", std::int64_t { f.button });
    // The braces choose the integer overload; a narrower integer would suit both overloads equally
    // and not compile.
    AppendField(out, "offset", std::int64_t { f.location.bitOffset });
    AppendField(out, "size", std::int64_t { f.location.size });
    AppendField(out, "logicalMin", f.location.logicalMin);
    AppendField(out, "logicalMax", f.location.logicalMax);
    AppendField(out, "physicalMin", f.physicalMin);
    AppendField(out, "physicalMax", f.physicalMax);
    char buf[96];
    std::snprintf(buf, sizeof buf, ",\"unit\":\"0x%X\",\"unitExponent\":%d,\"usage\":\"0x%08X\"", f.unit,
        f.unitExponent, f.usage);
    out += buf;
    // The flags are written only when set, so a reader must take a missing one as false.
    if (f.nullState)
        out += ",\"nullState\":true";
    if (f.relative)
        out += ",\"relative\":true";
    if (f.hasPhysical) {
        // Physical limits of X and Y are labelled as millimetres, those of the other roles as
        // degrees.
        const bool angle = f.role != DigitizerRole::X && f.role != DigitizerRole::Y;
        AppendField(out, angle ? "degMin" : "mmMin", f.physicalLow);
        AppendField(out, angle ? "degMax" : "mmMax", f.physicalHigh);
    }
    out += '}';
    return out;
}

std::string ButtonArrayJson(const ButtonArrayField& f)
{
    std::string out = "{\"report\":" + std::to_string(f.location.reportId) + ",\"role\":\"button\",\"array\":true";
    AppendField(out, "offset", std::int64_t { f.location.bitOffset });
    AppendField(out, "size", std::int64_t { f.location.size });
    AppendField(out, "count", std::int64_t { f.count });
    AppendField(out, "logicalMin", f.location.logicalMin);
    AppendField(out, "logicalMax", f.location.logicalMax);
    // The comma goes before every number but the first, so an empty list gives [] and three
    // buttons give [1,2,3].
    out += ",\"buttons\":[";
    for (std::size_t i = 0; i < f.buttons.size(); ++i)
        out += (i ? "," : "") + std::to_string(f.buttons[i]);
    out += "]}";
    return out;
}

std::string DecodedEventMembers(const DecodedEvent& d)
{
    const TabletEvent& e = d.event;
    // The fixed text is 101 characters and ten numbers take at most 11 each, 211 in all. The
    // lengths returned below are used unchecked, so new members must still fit.
    char text[320];
    int n = std::snprintf(text, sizeof text,
        "\"kind\":%d,\"keyMask\":%d,\"virtualKey\":%d,\"keyState\":%d,\"penState\":%d,"
        "\"penButtons\":%u,\"x\":%d,\"y\":%d,\"pressure\":%u,\"penId\":%d",
        e.kind, e.keyMask, e.virtualKey, e.keyState, e.penState, unsigned { e.penButtons }, e.x, e.y,
        unsigned { e.pressure }, int { e.penId });
    std::string out(text, static_cast<std::size_t>(n));
    // The axes are written for pen events only.
    if (e.kind != Pen)
        return out;
    const PenAxes& a = d.axes;
    if (a.hasTilt) {
        n = std::snprintf(text, sizeof text, ",\"tiltX\":%d,\"tiltY\":%d", a.tiltX, a.tiltY);
        out.append(text, static_cast<std::size_t>(n));
    }
    if (a.hasTwist) {
        n = std::snprintf(text, sizeof text, ",\"twist\":%d", a.twist);
        out.append(text, static_cast<std::size_t>(n));
    }
    // An eraser value of false is written out, which tells it apart from a report without one.
    if (a.hasEraser)
        out += a.eraser ? ",\"eraser\":true" : ",\"eraser\":false";
    if (a.hasSerial) {
        n = std::snprintf(text, sizeof text, ",\"serial\":%" PRIu64, a.serial);
        out.append(text, static_cast<std::size_t>(n));
    }
    return out;
}

} // namespace tavik
