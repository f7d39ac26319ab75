#pragma once
// The HID platform on Linux: hidraw nodes found through sysfs, opened from /dev,
// string descriptors through libusb, hot-plug from kernel uevents. Every outside
// dependency is an option, so tests run it on fake trees and socket pairs.

#include "link/platform/HidPlatform.h"
#include "link/platform/linux/HidrawNodeAccess.h"
#include "link/platform/linux/SysfsHidrawTree.h"
#include "link/platform/linux/UniqueFd.h"
#include "link/platform/linux/UsbStringReader.h"

#include <chrono>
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
    std::function<UniqueFd()> openUeventSocket; // default: udev's events when udevd runs, else the kernel's
    bool checkUeventSender = true; // drop events from anyone but the kernel or udevd
    // How long an arriving node may stay unopenable (udev not yet done with it)
    // before Open gives up, and how often it tries meanwhile.
    std::chrono::milliseconds arrivalOpenPatience { 2000 };
    std::chrono::milliseconds arrivalOpenInterval { 50 };
    std::ostream* diagnostics = nullptr; // default: std::cerr
    // What a reader thread asks the system for; default: RaiseReaderPriority.
    std::function<std::string()> prepareReaderThread;
};

class LinuxHidPlatform final : public HidPlatform {
public:
    explicit LinuxHidPlatform(LinuxHidPlatformOptions options = {});

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;
    // From sysfs, which shows every user the descriptor even of a node closed to them.
    bool ReadReportDescriptor(const std::string& path, std::vector<std::uint8_t>& descriptor) override;
    std::string PrepareReaderThread() override;

    // Nodes announced as arriving, with when; shared with the hot-plug monitors.
    class Arrivals;

private:
    UniqueFd OpenNode(unsigned node, int& error);
    void ReportNoPermission(unsigned node, int error);

    LinuxHidPlatformOptions options_;
    SysfsHidrawTree tree_;
    std::mutex mutex_;
    std::set<unsigned> permissionReported_; // nodes already named on stderr
    std::shared_ptr<Arrivals> arrivals_;
    bool hotPlugReported_ = false;
};

} // namespace tavik
