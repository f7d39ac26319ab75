#pragma once
// The names the Linux backend gives a hidraw node. Enumeration and hot-plug build
// them from the same kernel device path, so an arrival, a removal and a later
// enumeration all name an interface identically.
//
// Interface path: "/dev/hidraw<N>#vid_<vvvv>&pid_<pppp>&mi_<ii>" (lower-case hex;
// no "&mi_" part for a device that is not on USB). The part before '#' is the node
// that Open opens; the part after it carries the ids that the matching rules and
// the identity texts read. Hardware id: "HID\VID_<VVVV>&PID_<PPPP>&REV_<RRRR>&MI_<II>"
// (upper-case hex; a device not on USB has neither REV nor MI).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavik {

inline constexpr std::uint16_t kHidBusUsb = 0x0003;

// What a kernel device path such as
// "/devices/.../usb1/1-1/1-1:1.2/0003:6C1E:0201.0005/hidraw/hidraw3" tells.
struct HidrawDevpathInfo {
    unsigned node = 0; // N of hidrawN
    std::uint16_t bus = 0; // HID bus type: 0003 USB, 0005 Bluetooth, 0018 I2C
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::optional<unsigned> usbInterface; // from the "<bus>-<port>:<config>.<interface>" segment
};

// nullopt unless the path ends in ".../<bus>:<vid>:<pid>.<seq>/hidraw/hidraw<N>".
std::optional<HidrawDevpathInfo> ParseHidrawDevpath(std::string_view devpath);

// "0003:6C1E:0201.0005" -> bus, vendor, product.
bool ParseHidDeviceName(std::string_view name, std::uint16_t& bus, std::uint16_t& vendorId, std::uint16_t& productId);

// "1-1.4:1.2" -> 2.
std::optional<unsigned> ParseUsbInterfaceName(std::string_view name);

std::string MakeInterfacePath(const HidrawDevpathInfo& info);
std::string MakeHardwareId(const HidrawDevpathInfo& info, std::optional<std::uint16_t> revision);

// The node number an interface path names ("/dev/hidraw3#..." in any letter case
// gives 3); nullopt when it names no hidraw node.
std::optional<unsigned> HidrawNodeOfPath(std::string_view path);

// The four hex digits after "vid_" / "pid_" in an interface path (any letter case).
std::optional<std::uint16_t> PathVendorId(std::string_view path);
std::optional<std::uint16_t> PathProductId(std::string_view path);

} // namespace tavik
