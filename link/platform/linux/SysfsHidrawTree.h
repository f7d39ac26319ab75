#pragma once
// The hidraw nodes as sysfs shows them: /sys/class/hidraw/hidrawN leads to the HID
// device, its USB interface and its USB device. The root is a parameter so tests
// run on fake trees laid out like the kernel's.

#include "link/platform/linux/HidrawNames.h"
#include "link/platform/linux/UsbStringReader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

struct HidrawNodeEntry {
    HidrawDevpathInfo info;
    std::string hardwareId;
    std::string path;
    std::optional<std::uint16_t> revision; // bcdDevice of the USB device
    std::optional<UsbDeviceAddress> usbDevice;
};

class SysfsHidrawTree {
public:
    explicit SysfsHidrawTree(std::filesystem::path sysfsRoot = "/sys")
        : root_(std::move(sysfsRoot))
    {
    }

    // Every node whose device path can be read, by ascending node number.
    std::vector<HidrawNodeEntry> Enumerate() const;

    std::optional<HidrawNodeEntry> Lookup(unsigned node) const;

    // The HID device's unique id (HID_UNIQ in its uevent); empty when the
    // uevent cannot be read or names none.
    std::string Uniq(unsigned node) const;

private:
    std::filesystem::path root_;
};

} // namespace tavik
