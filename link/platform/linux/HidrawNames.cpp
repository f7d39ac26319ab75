/*
 * Turns kernel device paths into ids and builds the interface path and hardware id from them, then
 * reads node and ids back out of such paths. ParseHidrawDevpath does the first step by working
 * back from the end of the path, and its result feeds both Make functions. The parsers accept a
 * field only if its whole text fits, and answer nullopt or false otherwise. They work on views
 * into the caller's text, so nothing is copied until a name is built.
 */
#include "link/platform/linux/HidrawNames.h"

#include "link/text/HexBytes.h"
#include "link/text/HexDigit.h"

#include <cstdio>
#include <vector>

namespace tavik {

namespace {

// Leaves value alone unless the text is exactly four characters long and parses as hex.
bool ParseHex4(std::string_view text, std::uint16_t& value)
{
    const auto parsed = text.size() == 4 ? ParseHexNumber(text, 4) : std::nullopt;
    if (parsed)
        value = static_cast<std::uint16_t>(*parsed);
    return parsed.has_value();
}

// A non-empty run of decimal digits no larger than `limit`.
std::optional<unsigned> ParseDecimal(std::string_view text, unsigned limit)
{
    // Nine digits at most give 999999999, which fits a 32-bit unsigned, so the sum below cannot
    // wrap before the limit is checked. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > limit)
        return std::nullopt;
    return v;
}

// Empty segments are dropped, so "/a//b/" gives "a" and "b". The views point into path and must
// not outlive its text.
std::vector<std::string_view> Segments(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is folded to lower case, so a needle containing capitals would never match.
std::size_t FindNoCase(std::string_view text, std::string_view lowerNeedle)
{
    if (lowerNeedle.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < lowerNeedle.size() && Lower(text[i + k]) == lowerNeedle[k])
            ++k;
        if (k == lowerNeedle.size())
            return i;
    }
    return std::string_view::npos;
}

// Looks at the first occurrence of the key only. Near the end of the path substr returns fewer
// than four characters, which ParseHex4 refuses; digits after the fourth are ignored.
std::optional<std::uint16_t> HexAfter(std::string_view path, std::string_view lowerKey)
{
    const std::size_t at = FindNoCase(path, lowerKey);
    std::uint16_t value = 0;
    if (at == std::string_view::npos || !ParseHex4(path.substr(at + lowerKey.size(), 4), value))
        return std::nullopt;
    return value;
}

constexpr unsigned kMaxNode = 999999;

} // namespace

// On false the outputs may be partly written: a good bus followed by a bad vendor leaves bus
// changed.
bool ParseHidDeviceName(std::string_view name, std::uint16_t& bus, std::uint16_t& vendorId, std::uint16_t& productId)
{
    // "BBBB:VVVV:PPPP.SSSS" with a sequence number of four or more hex digits.
    if (name.size() < 19 || name[4] != ':' || name[9] != ':' || name[14] != '.')
        return false;
    for (char c : name.substr(15))
        if (HexDigit(c) < 0)
            return false;
    return ParseHex4(name.substr(0, 4), bus) && ParseHex4(name.substr(5, 4), vendorId)
        && ParseHex4(name.substr(10, 4), productId);
}

// For "1-1.4:1.2" the bus is "1", the ports are "1.4" and the tail is "1.2", whose last number is
// the answer. A name without a colon, such as "1-1", gives nullopt.
std::optional<unsigned> ParseUsbInterfaceName(std::string_view name)
{
    // "<bus>-<port>[.<port>...]:<configuration>.<interface>"
    const std::size_t dash = name.find('-');
    const std::size_t colon = name.find(':');
    if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon)
        return std::nullopt;
    if (!ParseDecimal(name.substr(0, dash), 255))
        return std::nullopt;
    const std::string_view ports = name.substr(dash + 1, colon - dash - 1);
    if (ports.empty() || ports.front() == '.' || ports.back() == '.')
        return std::nullopt;
    for (char c : ports)
        if (c != '.' && (c < '0' || c > '9'))
            return std::nullopt;
    const std::string_view tail = name.substr(colon + 1);
    const std::size_t dot = tail.find('.');
    if (dot == std::string_view::npos || !ParseDecimal(tail.substr(0, dot), 255))
        return std::nullopt;
    return ParseDecimal(tail.substr(dot + 1), 255);
}

// Segments are counted from the end because the number of hubs and controllers in front varies. In
// ".../1-1:1.2/0003:6C1E:0201.0005/hidraw/hidraw3" the last gives node 3, the third from last the
// ids and the fourth from last interface 2.
std::optional<HidrawDevpathInfo> ParseHidrawDevpath(std::string_view devpath)
{
    const auto parts = Segments(devpath);
    if (parts.size() < 3)
        return std::nullopt;
    const std::string_view nodeName = parts[parts.size() - 1];
    if (parts[parts.size() - 2] != "hidraw" || !nodeName.starts_with("hidraw"))
        return std::nullopt;

    HidrawDevpathInfo info;
    const auto node = ParseDecimal(nodeName.substr(6), kMaxNode);
    if (!node || !ParseHidDeviceName(parts[parts.size() - 3], info.bus, info.vendorId, info.productId))
        return std::nullopt;
    info.node = *node;
    // An interface segment that does not parse leaves usbInterface unset without failing the whole
    // path; the names are then built without their interface part.
    if (info.bus == kHidBusUsb && parts.size() >= 4)
        info.usbInterface = ParseUsbInterfaceName(parts[parts.size() - 4]);
    return info;
}

// Node 3, vendor 6C1E, product 0201 and interface 2 give "/dev/hidraw3#vid_6c1e&pid_0201&mi_02".
// The interface is parsed as decimal but printed as hex, so 10 becomes "&mi_0a". With the parser's
// limits the longest result is 41 characters, well inside the buffer.
std::string MakeInterfacePath(const HidrawDevpathInfo& info)
{
    char text[64];
    int n
        = std::snprintf(text, sizeof text, "/dev/hidraw%u#vid_%04x&pid_%04x", info.node, info.vendorId, info.productId);
    if (info.usbInterface)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "&mi_%02x", *info.usbInterface);
    return text;
}

std::string MakeHardwareId(const HidrawDevpathInfo& info, std::optional<std::uint16_t> revision)
{
    char text[64];
    int n = std::snprintf(text, sizeof text, "HID\\VID_%04X&PID_%04X", info.vendorId, info.productId);
    // n has to advance past the revision, or the interface part would overwrite it. Without a
    // revision the interface part follows the product directly.
    if (revision)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "&REV_%04X", *revision);
    if (info.usbInterface)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "&MI_%02X", *info.usbInterface);
    return text;
}

std::optional<unsigned> HidrawNodeOfPath(std::string_view path)
{
    // Without a '#' find returns npos and the whole path is taken, so a bare "/dev/hidraw3" also
    // gives 3.
    const std::string_view node = path.substr(0, path.find('#'));
    constexpr std::string_view prefix = "/dev/hidraw";
    if (node.size() <= prefix.size() || FindNoCase(node.substr(0, prefix.size()), prefix) != 0)
        return std::nullopt;
    return ParseDecimal(node.substr(prefix.size()), kMaxNode);
}

std::optional<std::uint16_t> PathVendorId(std::string_view path)
{
    return HexAfter(path, "vid_");
}

std::optional<std::uint16_t> PathProductId(std::string_view path)
{
    return HexAfter(path, "pid_");
}

} // namespace tavik
