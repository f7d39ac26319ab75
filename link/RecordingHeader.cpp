/*
 * Fills the header that describes a HID device in a recording. DescribeForRecording prefers what
 * the device reports and falls back to the product name and to a physical path that
 * ComposePhysicalPath derives from the interface path.
 */
#include "RecordingHeader.h"

#include <cctype>
#include <charconv>

namespace tavik {

std::optional<int> InterfaceNumberOfPath(std::string_view path)
{
    for (std::size_t at = 0; at + 3 < path.size(); ++at) {
        const auto lower = [&](std::size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(path[i]))); };
        if (lower(at) != 'm' || lower(at + 1) != 'i' || path[at + 2] != '_')
            continue;
        // Reads at most two hex digits: "mi_02" gives 2 and "MI_1a" gives 26. A marker with no
        // digit behind it lets the search go on.
        std::size_t end = at + 3;
        while (end < path.size() && end < at + 5 && std::isxdigit(static_cast<unsigned char>(path[end])))
            ++end;
        int value = 0;
        if (end > at + 3 && std::from_chars(path.data() + at + 3, path.data() + end, value, 16).ec == std::errc {})
            return value;
    }
    return std::nullopt;
}

std::string ComposePhysicalPath(std::string_view interfacePath)
{
    // Without a '#', find returns npos and the whole path is kept: "/dev/hidraw3" becomes
    // "tavik-dev-hidraw3/input0", where 0 stands in for the absent interface number.
    std::string_view base = interfacePath.substr(0, interfacePath.find('#'));
    while (!base.empty() && base.front() == '/')
        base.remove_prefix(1);
    std::string phys = "tavik-";
    for (char c : base)
        phys += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ? c : '-';
    phys += "/input" + std::to_string(InterfaceNumberOfPath(interfacePath).value_or(0));
    return phys;
}

HidRecordingDevice DescribeForRecording(HidDevice& device, const std::string& interfacePath, const std::string& productName)
{
    HidRecordingDevice header;
    header.index = 0;
    device.GetReportDescriptor(header.descriptor);
    header.hasDescriptor = true;
    HidDeviceNames names;
    // Resetting the names on failure keeps anything partly filled in out of the header.
    if (!device.GetDeviceNames(names)) {
        names = {};
        names.physicalPath = ComposePhysicalPath(interfacePath);
    }
    header.name = names.name.empty() ? productName : names.name;
    header.hasName = true;
    header.physicalPath = names.physicalPath.empty() ? ComposePhysicalPath(interfacePath) : names.physicalPath;
    header.bus = names.bus;
    HidAttributes attributes;
    if (device.GetAttributes(attributes)) {
        header.vendorId = attributes.vendorId;
        header.productId = attributes.productId;
    }
    header.hasIds = true;
    return header;
}

} // namespace tavik
