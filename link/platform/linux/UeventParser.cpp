/*
 * Reads one uevent message and turns a hidraw add or remove into a notice. ParseUevent first
 * settles the form: for udev's it finds the property block through the binary header, for the
 * kernel's it skips the leading line. From there one loop reads the zero-separated KEY=value
 * fields of both. The fields are views into the caller's message, which has to stay alive during
 * the call.
 */
#include "link/platform/linux/UeventParser.h"

#include "link/platform/linux/HidrawNames.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavik {

namespace {

// udev's header: "libudev\0", a big-endian magic number, then the header's size and
// where the properties lie, as native 32-bit numbers; more fields follow.
constexpr std::string_view kUdevPrefix { "libudev\0", 8 };
constexpr std::uint32_t kUdevMagic = 0xfeedcafe;
// 24 bytes: the prefix of 8, then magic number, header size, offset and length at 4 bytes each.
constexpr std::size_t kUdevHeaderMinimum = 8 + 4 * 4;

// memcpy because the message need not be aligned for 32-bit reads. The caller makes sure that four
// bytes exist at `at`.
std::uint32_t Native32(std::span<const char> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The properties of a udev message, or nullopt when the header does not hold together.
std::optional<std::string_view> UdevProperties(std::span<const char> message)
{
    if (message.size() < kUdevHeaderMinimum)
        return std::nullopt;
    if (ntohl(Native32(message, 8)) != kUdevMagic)
        return std::nullopt;
    const std::uint32_t headerSize = Native32(message, 12);
    const std::uint32_t offset = Native32(message, 16);
    const std::uint32_t length = Native32(message, 20);
    // The offset is checked before the subtraction, which therefore cannot wrap. In a message of
    // 100 bytes with offset 40, a length of 60 passes and 61 does not.
    if (headerSize < kUdevHeaderMinimum || offset < headerSize || offset > message.size()
        || length > message.size() - offset)
        return std::nullopt;
    return std::string_view(message.data() + offset, length);
}

} // namespace

bool IsUdevMessage(std::span<const char> message)
{
    return std::string_view(message.data(), message.size()).starts_with(kUdevPrefix);
}

std::optional<HotPlugNotice> ParseUevent(std::span<const char> message)
{
    std::string_view all(message.data(), message.size());
    // The kernel's form starts with "<action>@<devpath>"; udev's has no such line.
    bool header = true;
    if (IsUdevMessage(message)) {
        const auto properties = UdevProperties(message);
        if (!properties)
            return std::nullopt;
        all = *properties;
        header = false;
    }
    std::string_view action, devpath, subsystem;
    std::size_t pos = 0;
    while (pos < all.size()) {
        // The last field may lack its zero byte; it then runs to the end of the data, and pos
        // moves past the size and ends the loop.
        std::size_t end = all.find('\0', pos);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view field = all.substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            // "<action>@<devpath>"; anything else is not a uevent.
            if (field.find('@') == std::string_view::npos)
                return std::nullopt;
            header = false;
            continue;
        }
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos)
            continue;
        // Split at the first '=', so a value may contain more of them. When a key comes twice, the
        // later value wins.
        const std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        if (key == "ACTION")
            action = value;
        else if (key == "DEVPATH")
            devpath = value;
        else if (key == "SUBSYSTEM")
            subsystem = value;
    }

    // Checked only after the loop, since the properties may come in any order. Other actions, such
    // as "change", give no notice.
    if (subsystem != "hidraw" || (action != "add" && action != "remove"))
        return std::nullopt;
    const auto info = ParseHidrawDevpath(devpath);
    if (!info)
        return std::nullopt;
    HotPlugNotice notice;
    notice.change = action == "add" ? HotPlugChange::Arrival : HotPlugChange::Removal;
    notice.hidInterface = true;
    notice.path = MakeInterfacePath(*info);
    return notice;
}

} // namespace tavik
