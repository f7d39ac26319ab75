/*
 * Finds HID interfaces through sysfs, opens their hidraw nodes and gathers what a HidrawDevice
 * needs. Open turns a path into a node number, opens the node, checks that it still is the device
 * the path names, then parses the report descriptor and fills in names and USB details. The
 * hot-plug monitor and Open share an Arrivals record: the monitor stamps a node before handing out
 * its notice, and OpenNode keeps retrying a refused node only while that stamp is fresh. The
 * platform's own mutex_ covers just the once-only diagnostics.
 */
#include "link/platform/linux/LinuxHidPlatform.h"

#include "link/platform/linux/HidrawDevice.h"
#include "link/platform/linux/HidrawNames.h"
#include "link/platform/linux/LibusbStringReader.h"
#include "link/platform/linux/ReaderPriority.h"
#include "link/platform/linux/ReportDescriptorParser.h"
#include "link/platform/linux/UeventMonitor.h"
#include "link/recording/RecordingHeader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>
#include <thread>

namespace tavik {

namespace {

// Decides only whether a refused node is worth a message; opening is not limited to these ids.
bool IsTabletVendor(std::uint16_t vendorId)
{
    return vendorId == 0x6C1E || vendorId == 0x5543;
}

// Errors a node shows while udev is still creating it or setting its access.
bool MayClearUp(int error)
{
    return error == EACCES || error == EPERM || error == ENOENT;
}

} // namespace

// Has its own lock because a monitor may record on one thread while Open asks on another. The
// steady clock keeps the window right when the wall time is changed.
class LinuxHidPlatform::Arrivals {
public:
    using Clock = std::chrono::steady_clock;

    void Record(unsigned node)
    {
        std::lock_guard lock(mutex_);
        // A node number that arrives again overwrites its older time, so its window starts afresh.
        arrived_[node] = Clock::now();
    }
    // When the node arrived, if it did within `window`; forgets older arrivals.
    std::optional<Clock::time_point> Recent(unsigned node, Clock::duration window)
    {
        std::lock_guard lock(mutex_);
        const auto it = arrived_.find(node);
        if (it == arrived_.end())
            return std::nullopt;
        if (Clock::now() - it->second > window) {
            arrived_.erase(it);
            return std::nullopt;
        }
        return it->second;
    }

private:
    std::mutex mutex_;
    std::map<unsigned, Clock::time_point> arrived_;
};

namespace {

// Notes each hidraw arrival before passing it on, so Open knows the node is new.
class ArrivalNotingMonitor final : public HotPlugMonitor {
public:
    // Shared ownership keeps the record alive even if the monitor outlives the platform.
    ArrivalNotingMonitor(std::unique_ptr<HotPlugMonitor> monitor, std::shared_ptr<LinuxHidPlatform::Arrivals> arrivals)
        : monitor_(std::move(monitor))
        , arrivals_(std::move(arrivals))
    {
    }
    std::optional<HotPlugNotice> WaitNoticeFor(std::optional<std::chrono::milliseconds> timeout) override
    {
        // The arrival is recorded before the notice is returned, since the caller may call Open as
        // soon as it has it. Other changes, and paths that yield no hidraw node, pass through
        // unrecorded.
        auto notice = monitor_->WaitNoticeFor(timeout);
        if (notice && notice->change == HotPlugChange::Arrival)
            if (const auto node = HidrawNodeOfPath(notice->path))
                arrivals_->Record(*node);
        return notice;
    }
    void Wake() override { monitor_->Wake(); }

private:
    std::unique_ptr<HotPlugMonitor> monitor_;
    std::shared_ptr<LinuxHidPlatform::Arrivals> arrivals_;
};

} // namespace

// Dependencies left empty get their real counterparts here, so the other methods use them without
// checking. tree_ reads options_ rather than the moved-from parameter, which relies on options_
// being declared before it.
LinuxHidPlatform::LinuxHidPlatform(LinuxHidPlatformOptions options)
    : options_(std::move(options))
    , tree_(options_.sysfsRoot)
    , arrivals_(std::make_shared<Arrivals>())
{
    if (!options_.nodes)
        options_.nodes = std::make_shared<SystemHidrawNodeAccess>();
    if (!options_.strings)
        options_.strings = std::make_shared<LibusbStringReader>();
    if (!options_.openUeventSocket)
        options_.openUeventSocket = [] { return OpenUeventSocket(); };
    if (!options_.diagnostics)
        options_.diagnostics = &std::cerr;
    if (!options_.prepareReaderThread)
        options_.prepareReaderThread = [] { return RaiseReaderPriority(); };
}

std::string LinuxHidPlatform::PrepareReaderThread()
{
    return options_.prepareReaderThread();
}

std::vector<HidInterfaceInfo> LinuxHidPlatform::EnumerateInterfaces()
{
    std::vector<HidInterfaceInfo> result;
    for (auto& entry : tree_.Enumerate())
        result.push_back({ std::move(entry.hardwareId), std::move(entry.path) });
    return result;
}

// Every failure gives null; only a permission refusal on a tablet vendor's path is also reported.
std::unique_ptr<HidDevice> LinuxHidPlatform::Open(const std::string& path)
{
    const auto node = HidrawNodeOfPath(path);
    if (!node)
        return nullptr;
    // Either id may be absent from the path; the comparison below then skips it.
    const auto pathVendor = PathVendorId(path);
    const auto pathProduct = PathProductId(path);

    int error = 0;
    HidrawDeviceSetup setup;
    setup.fd = OpenNode(*node, error);
    if (!setup.fd.Valid()) {
        // With no open descriptor to query, the vendor can only come from the path.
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
    // Only the physical path has a fallback; a failed call leaves the name as it is.
    if (!options_.nodes->NameAndPhys(setup.fd.Get(), setup.names.name, setup.names.physicalPath))
        setup.names.physicalPath = ComposePhysicalPath(path);
    // Older kernels have no call for it; the HID device's uevent names it too.
    const bool uniqKnown = options_.nodes->Uniq(setup.fd.Get(), setup.names.uniq);

    // This lookup goes by node number, which may have changed hands since the open, so sysfs
    // details are used only when both ids match the open descriptor's. Otherwise the device is
    // still returned, without the USB details.
    if (const auto entry = tree_.Lookup(*node); entry && entry->info.vendorId == setup.attributes.vendorId
        && entry->info.productId == setup.attributes.productId) {
        setup.attributes.versionNumber = entry->revision.value_or(0);
        setup.usbDevice = entry->usbDevice;
        if (!uniqKnown)
            setup.names.uniq = tree_.Uniq(*node);
    }
    setup.strings = options_.strings;
    setup.nodes = options_.nodes;
    return std::make_unique<HidrawDevice>(std::move(setup));
}

bool LinuxHidPlatform::ReadReportDescriptor(const std::string& path, std::vector<std::uint8_t>& descriptor)
{
    // The kernel's limit on a report descriptor.
    constexpr std::size_t kMaxDescriptor = 4096;
    // Cleared first, so an early return hands back no stale bytes.
    descriptor.clear();
    const auto node = HidrawNodeOfPath(path);
    if (!node)
        return false;
    // Node numbers are reused: the node must still be the device the path names.
    const auto entry = tree_.Lookup(*node);
    if (entry && entry->path != path)
        return false;
    const auto file
        = options_.sysfsRoot / "class" / "hidraw" / ("hidraw" + std::to_string(*node)) / "device" / "report_descriptor";
    std::ifstream in(file, std::ios::binary);
    if (entry && in) {
        // One byte more than the limit is requested so that an oversized file shows: 4096 bytes
        // read are accepted, 4097 are not. A shorter file sets the stream's fail bit, which is
        // expected here; gcount tells how much arrived.
        descriptor.resize(kMaxDescriptor + 1);
        in.read(reinterpret_cast<char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
        descriptor.resize(static_cast<std::size_t>(in.gcount()));
        if (!descriptor.empty() && descriptor.size() <= kMaxDescriptor)
            return true;
    }
    // Reached when the tree does not list the node, or the file cannot be opened, is empty or is
    // too long.
    return HidPlatform::ReadReportDescriptor(path, descriptor);
}

// Blocks the caller while it retries. A node with no recent arrival gets a single attempt.
UniqueFd LinuxHidPlatform::OpenNode(unsigned node, int& error)
{
    UniqueFd fd = options_.nodes->OpenNode(node, error);
    if (fd.Valid() || !MayClearUp(error))
        return fd;
    // Without udevd the arrival is announced before udev's rules ran: the node
    // may be missing or root's alone for a moment. Keep trying for a while.
    const auto arrived = arrivals_->Recent(node, options_.arrivalOpenPatience);
    if (!arrived)
        return fd;
    // The bound counts from the arrival, not from this call: with 2000 ms of patience, an Open
    // that starts 1500 ms after the arrival retries for about 500 ms more. An error that waiting
    // cannot cure ends the loop earlier.
    const auto giveUp = *arrived + options_.arrivalOpenPatience;
    while (!fd.Valid() && MayClearUp(error) && Arrivals::Clock::now() < giveUp) {
        std::this_thread::sleep_for(options_.arrivalOpenInterval);
        fd = options_.nodes->OpenNode(node, error);
    }
    return fd;
}

std::unique_ptr<HotPlugMonitor> LinuxHidPlatform::OpenHotPlugMonitor()
{
    UniqueFd socket = options_.openUeventSocket();
    if (!socket.Valid()) {
        // The lock covers both flag and output, so concurrent callers produce one message.
        std::lock_guard lock(mutex_);
        if (!hotPlugReported_)
            *options_.diagnostics << "tavik: cannot listen for device events; "
                                     "plugging the tablet in or out needs a restart"
                                  << std::endl;
        hotPlugReported_ = true;
    }
    // A monitor is returned even when the socket is invalid, so this method does not signal that
    // failure with null.
    return std::make_unique<ArrivalNotingMonitor>(
        std::make_unique<UeventMonitor>(std::move(socket), options_.checkUeventSender), arrivals_);
}

void LinuxHidPlatform::ReportNoPermission(unsigned node, int error)
{
    std::lock_guard lock(mutex_);
    // insert yields false for a number already in the set, so a node number is reported once per
    // platform object, even if another device takes that number later.
    if (!permissionReported_.insert(node).second)
        return;
    *options_.diagnostics << "tavik: no permission to open /dev/hidraw" << node << " (" << std::strerror(error)
                          << "): install packaging/" << kUdevRulesFile
                          << " into /etc/udev/rules.d/ and plug the tablet in again" << std::endl;
}

} // namespace tavik
