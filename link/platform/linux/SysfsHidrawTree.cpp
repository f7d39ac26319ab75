/*
 * Turns hidraw node numbers into identified devices by reading a sysfs tree. Enumerate gathers the
 * numbers from the class directory, sorts them and passes each through Lookup, which resolves the
 * class link to the real device path, has it parsed and adds USB attributes from the directories
 * above. Uniq goes its own way through the node's uevent file. Nothing is kept between calls, so
 * each one sees the tree as it stands at that moment.
 */
#include "link/platform/linux/SysfsHidrawTree.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string_view>

namespace tavik {

namespace fs = std::filesystem;

namespace {

// The first line of a small sysfs attribute, parsed in `base`.
std::optional<unsigned> ReadNumber(const fs::path& file, int base)
{
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text) || text.empty() || text.size() > 16)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole line has to be a number: "0210" in base 16 gives 0x0210, while "0x12" is refused
    // because parsing stops at the x.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<HidrawNodeEntry> SysfsHidrawTree::Lookup(unsigned node) const
{
    std::error_code ec;
    // The root is resolved as well, since the comparison below would fail if the root itself were
    // reached through a link.
    const fs::path root = fs::canonical(root_, ec);
    if (ec)
        return std::nullopt;
    const fs::path real = fs::canonical(root_ / "class" / "hidraw" / ("hidraw" + std::to_string(node)), ec);
    if (ec)
        return std::nullopt;
    // With root "/sys", "/sys/devices/a" becomes "devices/a"; the slash put in front below gives
    // the same form as a uevent's DEVPATH, so one parser serves both. A path that leaves the root
    // starts with ".." and is refused.
    const fs::path relative = real.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;

    const auto info = ParseHidrawDevpath("/" + relative.generic_string());
    if (!info || info->node != node)
        return std::nullopt;

    HidrawNodeEntry entry;
    entry.info = *info;
    if (info->usbInterface) {
        // hidrawN -> hidraw -> HID device -> USB interface -> USB device
        const fs::path usbDevice = real.parent_path().parent_path().parent_path().parent_path();
        if (const auto bcd = ReadNumber(usbDevice / "bcdDevice", 16); bcd && *bcd <= 0xFFFF)
            entry.revision = static_cast<std::uint16_t>(*bcd);
        const auto bus = ReadNumber(usbDevice / "busnum", 10);
        const auto dev = ReadNumber(usbDevice / "devnum", 10);
        // An address needs both numbers, so one missing attribute leaves usbDevice unset but still
        // returns the entry.
        if (bus && dev)
            entry.usbDevice = UsbDeviceAddress { *bus, *dev };
    }
    entry.hardwareId = MakeHardwareId(entry.info, entry.revision);
    entry.path = MakeInterfacePath(entry.info);
    return entry;
}

std::string SysfsHidrawTree::Uniq(unsigned node) const
{
    constexpr std::string_view kKey = "HID_UNIQ=";
    // A uevent file is a few hundred bytes; a longer line is not one the kernel wrote.
    constexpr std::size_t kMaxLine = 512;
    std::ifstream in(root_ / "class" / "hidraw" / ("hidraw" + std::to_string(node)) / "device" / "uevent");
    std::string line;
    while (in && std::getline(in, line)) {
        if (line.size() <= kMaxLine && line.starts_with(kKey))
            return line.substr(kKey.size());
    }
    return {};
}

std::vector<HidrawNodeEntry> SysfsHidrawTree::Enumerate() const
{
    std::vector<unsigned> nodes;
    std::error_code ec;
    for (fs::directory_iterator it(root_ / "class" / "hidraw", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        unsigned node = 0;
        const char* first = name.data() + 6;
        const char* last = name.data() + name.size();
        if (name.size() > 6 && name.starts_with("hidraw")) {
            const auto [p, error] = std::from_chars(first, last, node);
            if (error == std::errc() && p == last)
                nodes.push_back(node);
        }
    }
    // Directory order is unspecified; sorting numbers rather than names puts hidraw2 before
    // hidraw10.
    std::sort(nodes.begin(), nodes.end());

    std::vector<HidrawNodeEntry> entries;
    // A node that went away after the listing fails its Lookup and is left out.
    for (unsigned node : nodes)
        if (auto entry = Lookup(node))
            entries.push_back(std::move(*entry));
    return entries;
}

} // namespace tavik
