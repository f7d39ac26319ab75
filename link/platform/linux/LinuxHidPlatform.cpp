#include "LinuxHidPlatform.h"

#include "HidrawDevice.h"
#include "HidrawNames.h"
#include "LibusbStringReader.h"
#include "RecordingHeader.h"
#include "ReportDescriptorParser.h"
#include "UeventMonitor.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

namespace tavik {

namespace {

bool IsTabletVendor(std::uint16_t vendorId)
{
    return vendorId == 0x6C1E || vendorId == 0x5543;
}

} // namespace

LinuxHidPlatform::LinuxHidPlatform(LinuxHidPlatformOptions options)
    : options_(std::move(options))
    , tree_(options_.sysfsRoot)
{
    if (!options_.nodes)
        options_.nodes = std::make_shared<SystemHidrawNodeAccess>();
    if (!options_.strings)
        options_.strings = std::make_shared<LibusbStringReader>();
    if (!options_.openUeventSocket)
        options_.openUeventSocket = OpenKernelUeventSocket;
    if (!options_.diagnostics)
        options_.diagnostics = &std::cerr;
}

std::vector<HidInterfaceInfo> LinuxHidPlatform::EnumerateInterfaces()
{
    std::vector<HidInterfaceInfo> result;
    for (auto& entry : tree_.Enumerate())
        result.push_back({ std::move(entry.hardwareId), std::move(entry.path) });
    return result;
}

std::unique_ptr<HidDevice> LinuxHidPlatform::Open(const std::string& path)
{
    const auto node = HidrawNodeOfPath(path);
    if (!node)
        return nullptr;
    const auto pathVendor = PathVendorId(path);
    const auto pathProduct = PathProductId(path);

    int error = 0;
    HidrawDeviceSetup setup;
    setup.fd = options_.nodes->OpenNode(*node, error);
    if (!setup.fd.Valid()) {
        if ((error == EACCES || error == EPERM) && pathVendor && IsTabletVendor(*pathVendor))
            ReportNoPermission(*node, error);
        return nullptr;
    }

    std::uint32_t bus = 0;
    if (!options_.nodes->RawInfo(setup.fd.Get(), bus, setup.attributes))
        return nullptr;
    // Node numbers are reused: a path from before an unplug may name another device now.
    if ((pathVendor && *pathVendor != setup.attributes.vendorId)
        || (pathProduct && *pathProduct != setup.attributes.productId))
        return nullptr;

    std::vector<std::uint8_t> descriptor;
    if (!options_.nodes->ReportDescriptor(setup.fd.Get(), descriptor))
        return nullptr;
    const auto summary = ParseReportDescriptor(descriptor);
    if (!summary)
        return nullptr;
    setup.caps = summary->caps;
    setup.numberedReports = summary->numberedReports;
    setup.descriptor = std::move(descriptor);
    setup.names.bus = bus;
    if (!options_.nodes->NameAndPhys(setup.fd.Get(), setup.names.name, setup.names.physicalPath))
        setup.names.physicalPath = ComposePhysicalPath(path);

    if (const auto entry = tree_.Lookup(*node); entry && entry->info.vendorId == setup.attributes.vendorId
        && entry->info.productId == setup.attributes.productId) {
        setup.attributes.versionNumber = entry->revision.value_or(0);
        setup.usbDevice = entry->usbDevice;
    }
    setup.strings = options_.strings;
    return std::make_unique<HidrawDevice>(std::move(setup));
}

std::unique_ptr<HotPlugMonitor> LinuxHidPlatform::OpenHotPlugMonitor()
{
    UniqueFd socket = options_.openUeventSocket();
    if (!socket.Valid()) {
        std::lock_guard lock(mutex_);
        if (!hotPlugReported_)
            *options_.diagnostics << "tavik: cannot listen for kernel device events; "
                                     "plugging the tablet in or out needs a restart"
                                  << std::endl;
        hotPlugReported_ = true;
    }
    return std::make_unique<UeventMonitor>(std::move(socket), options_.ueventsFromKernelOnly);
}

void LinuxHidPlatform::ReportNoPermission(unsigned node, int error)
{
    std::lock_guard lock(mutex_);
    if (!permissionReported_.insert(node).second)
        return;
    *options_.diagnostics << "tavik: no permission to open /dev/hidraw" << node << " (" << std::strerror(error)
                          << "): install packaging/" << kUdevRulesFile
                          << " into /etc/udev/rules.d/ and plug the tablet in again" << std::endl;
}

} // namespace tavik
