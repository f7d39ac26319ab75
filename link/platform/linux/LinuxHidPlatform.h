#pragma once
// The HID platform on Linux: hidraw nodes found through sysfs, opened from /dev,
// string descriptors through libusb, hot-plug from kernel uevents. Every outside
// dependency is an option, so tests run it on fake trees and socket pairs.

#include "HidrawNodeAccess.h"
#include "SysfsHidrawTree.h"
#include "UniqueFd.h"
#include "UsbStringReader.h"
#include "link/platform/HidPlatform.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <set>

namespace tavik {

// The udev rules that give the operator access to the tablet's nodes.
inline constexpr const char* kUdevRulesFile = "70-tavik.rules";

struct LinuxHidPlatformOptions {
    std::filesystem::path sysfsRoot = "/sys";
    std::shared_ptr<HidrawNodeAccess> nodes; // default: the real /dev nodes
    std::shared_ptr<UsbStringReader> strings; // default: libusb on /dev/bus/usb
    std::function<UniqueFd()> openUeventSocket; // default: the kernel's uevent broadcast
    bool ueventsFromKernelOnly = true; // drop datagrams the kernel did not send
    std::ostream* diagnostics = nullptr; // default: std::cerr
};

class LinuxHidPlatform final : public HidPlatform {
public:
    explicit LinuxHidPlatform(LinuxHidPlatformOptions options = {});

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;

private:
    void ReportNoPermission(unsigned node, int error);

    LinuxHidPlatformOptions options_;
    SysfsHidrawTree tree_;
    std::mutex mutex_;
    std::set<unsigned> permissionReported_; // nodes already named on stderr
    bool hotPlugReported_ = false;
};

} // namespace tavik
