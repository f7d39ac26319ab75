/*
 * Plays a recording back as if its devices were attached. The platform builds one interface per
 * recorded device, and Open hands out handles that keep the platform alive and share that
 * interface's place in the recording. Read does the timing: it delivers a report once the timeline
 * says it is due, and ends the replay when a recording that does not loop runs out. From then on
 * nothing can be listed or opened, and removal notices go to the monitors. One mutex guards this
 * changing state, and changed_ wakes the readers.
 */
#include "link/platform/replay/ReplayHidPlatform.h"

#include "link/recording/RecordingHeader.h"
#include "link/recording/RecordingInterface.h"

#include <algorithm>
#include <cstdio>

namespace tavik {

namespace {

constexpr std::uint32_t kBusUsb = 3;

} // namespace

// One open handle of a recorded device. Every handle of a device shares its
// place in the recording, as handles of a real device share its reports.
class ReplayDevice final : public HidDevice {
public:
    ReplayDevice(std::shared_ptr<ReplayHidPlatform> platform, std::size_t index)
        : platform_(std::move(platform))
        , index_(index)
    {
    }

    bool GetAttributes(HidAttributes& attributes) override
    {
        // No lock here or in the other getters: headers, caps and strings are filled in by the
        // platform's constructor and only read afterwards.
        const auto& h = platform_->interfaces_[index_].header;
        // A recording carries no release number.
        attributes = { h.vendorId, h.productId, 0 };
        return true;
    }

    bool GetCaps(HidCaps& caps) override
    {
        caps = platform_->interfaces_[index_].caps;
        return true;
    }

    ReadResult Read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        // interrupted_ goes by reference, so a Read already waiting sees it change when Interrupt
        // wakes it.
        return platform_->Read(index_, interrupted_, buffer, timeoutMs);
    }

    IoStatus Write(std::span<const std::uint8_t> report, int) override
    {
        std::lock_guard lock(platform_->mutex_);
        if (interrupted_)
            return IoStatus::Cancelled;
        // A recording holds no answers: commands are taken and dropped.
        return platform_->ended_ || report.empty() ? IoStatus::Failed : IoStatus::Ok;
    }

    void CancelIo() override
    {
        std::lock_guard lock(platform_->mutex_);
        // A Read notes this counter when it starts and gives up once it differs. Waiting reads are
        // cancelled that way, while later ones start from the new value and run normally.
        ++platform_->cancelGeneration_;
        platform_->changed_.notify_all();
    }

    void Interrupt() override
    {
        std::lock_guard lock(platform_->mutex_);
        // Never set back, so unlike CancelIo this stops all later reads and writes of the handle
        // as well.
        interrupted_ = true;
        platform_->changed_.notify_all();
    }

    bool GetIndexedString(int index, std::span<std::uint8_t> buffer) override
    {
        const auto& strings = platform_->interfaces_[index_].strings;
        const auto found = strings.find(index);
        if (found == strings.end())
            return false;
        // Clearing first leaves zeros after a short string; one longer than the buffer is cut to
        // fit.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });
        std::copy_n(found->second.begin(), std::min(found->second.size(), buffer.size()), buffer.begin());
        return true;
    }

    bool GetReportDescriptor(std::vector<std::uint8_t>& descriptor) override
    {
        descriptor = platform_->interfaces_[index_].header.descriptor;
        return true;
    }

    bool GetDeviceNames(HidDeviceNames& names) override
    {
        const auto& h = platform_->interfaces_[index_].header;
        names.name = h.name;
        // A recording without a physical path gets one composed from the replay's interface path.
        names.physicalPath
            = h.physicalPath.empty() ? ComposePhysicalPath(platform_->InterfacePath(h.index)) : h.physicalPath;
        names.bus = h.bus;
        return true;
    }

private:
    std::shared_ptr<ReplayHidPlatform> platform_;
    std::size_t index_;
    bool interrupted_ = false; // guarded by the platform's mutex
};

std::shared_ptr<ReplayHidPlatform> ReplayHidPlatform::Create(HidRecording recording, ReplayTimelineOptions options)
{
    // make_shared cannot reach the private constructor. Shared ownership is needed because Open
    // calls shared_from_this.
    return std::shared_ptr<ReplayHidPlatform>(new ReplayHidPlatform(std::move(recording), options));
}

// The timeline is built from the member, as the parameter has been moved from by then; recording_
// must therefore be declared before timeline_.
ReplayHidPlatform::ReplayHidPlatform(HidRecording recording, ReplayTimelineOptions options)
    : recording_(std::move(recording))
    , timeline_(recording_, options)
{
    const auto strings = IdentityStringsFromComments(recording_.comments);
    for (const auto& device : recording_.devices) {
        Interface iface;
        iface.header = device;
        iface.strings = strings;
        // With no descriptor to ask, reports are taken to be numbered and so are delivered exactly
        // as recorded.
        iface.numberedReports = device.descriptor.empty() || DescriptorNumbersReports(device.descriptor);
        std::uint16_t longest = 0;
        for (std::size_t i = 0; i < recording_.reports.size(); ++i) {
            if (recording_.reports[i].device != device.index)
                continue;
            // Stores positions in recording_.reports rather than copies, in recorded order; Read
            // and the timeline use the same index.
            iface.reports.push_back(i);
            // An unnumbered report of 8 bytes counts as 9, leaving room for the id byte that Read
            // puts in front. The cap at 65535 keeps the cast below from wrapping.
            const std::size_t bytes = recording_.reports[i].bytes.size() + (iface.numberedReports ? 0 : 1);
            longest = static_cast<std::uint16_t>(std::max<std::size_t>(longest, std::min<std::size_t>(bytes, 65535)));
        }
        iface.caps = DescriptorReportLengths(device.descriptor);
        // Without a descriptor's word, the longest recorded report sets the length.
        if (iface.caps.inputReportByteLength == 0)
            iface.caps.inputReportByteLength = longest;
        interfaces_.push_back(std::move(iface));
    }
}

ReplayHidPlatform::~ReplayHidPlatform() = default;

std::string ReplayHidPlatform::HardwareId(int index) const
{
    const auto* device = recording_.Device(index);
    if (!device)
        return {};
    char text[96];
    // Only USB devices get a revision and an interface number. Vendor 0x1234, product 0x00AB and
    // interface 1 give HID\VID_1234&PID_00AB&REV_0100&MI_01; an unknown interface counts as 0.
    if (device->bus == kBusUsb)
        std::snprintf(text, sizeof text, "HID\\VID_%04X&PID_%04X&REV_0100&MI_%02X", device->vendorId, device->productId,
            static_cast<unsigned>(device->InterfaceNumber().value_or(0) & 0xFF));
    else
        std::snprintf(text, sizeof text, "HID\\VID_%04X&PID_%04X", device->vendorId, device->productId);
    return text;
}

std::string ReplayHidPlatform::InterfacePath(int index) const
{
    const auto* device = recording_.Device(index);
    if (!device)
        return {};
    char text[96];
    // The index keeps two interfaces with equal ids apart. Enumeration, Open and the removal
    // notices all use this string, so it has to come out the same every time.
    std::snprintf(text, sizeof text, "replay/hid%d#vid_%04x&pid_%04x&mi_%02x", index, device->vendorId,
        device->productId, static_cast<unsigned>(device->InterfaceNumber().value_or(0) & 0xFF));
    return text;
}

bool ReplayHidPlatform::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

bool ReplayHidPlatform::WaitEnded(std::chrono::milliseconds bound) const
{
    std::unique_lock lock(mutex_);
    // The predicate matters because changed_ is also notified for cancelled reads, and because the
    // replay may have ended before the call. The result is false when the bound passes first.
    return changed_.wait_for(lock, bound, [&] { return ended_; });
}

std::vector<HidInterfaceInfo> ReplayHidPlatform::EnumerateInterfaces()
{
    std::lock_guard lock(mutex_);
    std::vector<HidInterfaceInfo> result;
    if (ended_)
        return result;
    for (const auto& iface : interfaces_)
        result.push_back({ HardwareId(iface.header.index), InterfacePath(iface.header.index) });
    return result;
}

std::unique_ptr<HidDevice> ReplayHidPlatform::Open(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (ended_)
        return nullptr;
    // Paths are compared exactly, including case. Opening the same path again gives another handle
    // on the same position, not a fresh start.
    for (std::size_t i = 0; i < interfaces_.size(); ++i)
        if (path == InterfacePath(interfaces_[i].header.index))
            return std::make_unique<ReplayDevice>(shared_from_this(), i);
    return nullptr;
}

std::unique_ptr<HotPlugMonitor> ReplayHidPlatform::OpenHotPlugMonitor()
{
    return monitors_.Open();
}

// Each pass of the loop checks for cancellation, then the end of the replay, then a due report,
// then the timeout, and sleeps only if none applies. The checks run again after every wake-up, so
// a spurious one does no harm.
ReadResult ReplayHidPlatform::Read(
    std::size_t index, const bool& interrupted, std::span<std::uint8_t> buffer, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto now = Clock::now();
    // The first Read on any handle starts the clock for all interfaces; time spent before it does
    // not count, so no reports are missed while devices are being opened.
    if (!anchor_)
        anchor_ = now;
    const auto deadline = now + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const auto cancelGeneration = cancelGeneration_;
    auto& iface = interfaces_[index];
    for (;;) {
        if (interrupted || cancelGeneration_ != cancelGeneration)
            return { IoStatus::Cancelled, 0 };
        if (ended_)
            return { IoStatus::Failed, 0 };
        // Each interface wraps on its own when its reports run out, and the raised cycle goes into
        // Due along with the report.
        if (iface.position >= iface.reports.size() && timeline_.Loop() && !iface.reports.empty()) {
            iface.position = 0;
            ++iface.cycle;
        }
        const auto current = Clock::now();
        Clock::time_point due;
        if (iface.position < iface.reports.size()) {
            due = *anchor_ + timeline_.Due(iface.reports[iface.position], iface.cycle);
            if (current >= due) {
                const auto& bytes = recording_.reports[iface.reports[iface.position]].bytes;
                // Moved on under the lock, so two handles reading the same interface never get the
                // same playing of a report.
                ++iface.position;
                // hidraw leaves the report-id byte out when the device numbers no
                // reports; the layout above expects a 0 there.
                const std::size_t offset = iface.numberedReports || buffer.empty() ? 0 : 1;
                std::fill(buffer.begin(), buffer.end(), std::uint8_t { 0 });
                // Unnumbered bytes 5 and 6 in a buffer of 4 become 0 5 6 0. An empty buffer gets
                // offset 0, which keeps the subtraction from wrapping; longer reports are cut.
                std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size() - offset), buffer.begin() + offset);
                // The size is that of the whole buffer, zero padding included. The last field is
                // true when the report was already due as this call began, so it did not have to
                // be waited for.
                return { IoStatus::Ok, buffer.size(), due <= now };
            }
        } else if (timeline_.Loop()) {
            due = deadline; // nothing to play on this interface
        } else {
            // An interface out of reports waits for the end of the whole timeline, as others may
            // still have some to play. The first reader to get there ends the replay for all.
            due = *anchor_ + timeline_.End();
            if (current >= due) {
                EndReplay(lock);
                return { IoStatus::Failed, 0 };
            }
        }
        // Tested after the delivery above, so a timeout of 0 still fetches a report that is due.
        if (current >= deadline)
            return { IoStatus::TimedOut, 0 };
        // Sleeps to whichever comes first: with a report due in 30 ms and 10 ms of timeout left,
        // it wakes after 10 and times out.
        changed_.wait_until(lock, std::min(due, deadline));
    }
}

// Expects the lock held and returns with it held, but gives it up in between, so the caller must
// not rely on state it read before.
void ReplayHidPlatform::EndReplay(std::unique_lock<std::mutex>& lock)
{
    if (ended_)
        return;
    // Set before the lock is released, so a second reader arriving meanwhile returns above and the
    // removals are delivered once.
    ended_ = true;
    changed_.notify_all();
    std::vector<std::string> paths;
    for (const auto& iface : interfaces_)
        paths.push_back(InterfacePath(iface.header.index));
    // The paths were gathered under the lock; the delivery runs without it, so a receiver that
    // calls back into the platform does not block on this mutex.
    lock.unlock();
    for (const auto& path : paths)
        monitors_.Deliver({ HotPlugChange::Removal, true, path });
    lock.lock();
}

} // namespace tavik
