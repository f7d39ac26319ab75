/*
 * Presents the simulated tablet and keypad as a list of HID interfaces that can be enumerated,
 * opened, plugged and unplugged. The path strings tie it together: enumeration hands them out,
 * opening compares against them and hot-plug notices carry them, so they are built in one place.
 * The presence flags, guarded by the platform's mutex, decide what is listed and opened, while
 * each device object keeps its own plugged state for handles already open. A plug or unplug
 * changes the flag first, then the device, then sends the notices.
 */
#include "link/platform/sim/SimHidPlatform.h"

#include <cstdio>

namespace tavik {

SimHidPlatform::SimHidPlatform(SimTabletConfig tablet, bool withKeypad)
    : tablet_(std::make_shared<SimTablet>(tablet))
    , keypad_(std::make_shared<SimKeypad>())
    , keypadPresent_(withKeypad)
{
    // Brings the keypad's own plugged state into line with keypadPresent_, which governs only
    // listing and opening here.
    keypad_->SetPlugged(withKeypad);
}

// Product 0x0201 with interface 1 gives HID\VID_6C1E&PID_0201&REV_0100&MI_01: the product in four
// hex digits, the interface in two decimal ones.
std::string SimHidPlatform::HardwareId(std::uint16_t productId, int mi)
{
    char text[64];
    std::snprintf(text, sizeof text, "HID\\VID_6C1E&PID_%04X&REV_0100&MI_%02d", productId, mi);
    return text;
}

std::string SimHidPlatform::InterfacePath(std::uint16_t productId, int mi)
{
    char text[64];
    std::snprintf(text, sizeof text, "sim/hid#vid_6c1e&pid_%04x&mi_%02d#1", productId, mi);
    return text;
}

// Interface 2 is the vendor one; Open passes the same test (mi == 2) to the device it creates, so
// the two must change together.
std::string SimHidPlatform::TabletVendorPath() const
{
    return InterfacePath(tablet_->Config().productId, 2);
}

std::string SimHidPlatform::KeypadPath() const
{
    return InterfacePath(keypad_->Config().productId, 1);
}

std::vector<HidInterfaceInfo> SimHidPlatform::EnumerateInterfaces()
{
    std::lock_guard lock(mutex_);
    std::vector<HidInterfaceInfo> result;
    const auto tabletPid = tablet_->Config().productId;
    if (tabletPresent_)
        for (int mi : TabletInterfaces())
            result.push_back({ HardwareId(tabletPid, mi), InterfacePath(tabletPid, mi) });
    if (keypadPresent_)
        result.push_back({ HardwareId(keypad_->Config().productId, 1), KeypadPath() });
    return result;
}

std::unique_ptr<HidDevice> SimHidPlatform::Open(const std::string& path)
{
    std::lock_guard lock(mutex_);
    const auto tabletPid = tablet_->Config().productId;
    if (tabletPresent_)
        for (int mi : TabletInterfaces())
            if (path == InterfacePath(tabletPid, mi))
                return std::make_unique<SimTabletDevice>(tablet_, mi == 2, mi);
    if (keypadPresent_ && path == KeypadPath())
        return std::make_unique<SimKeypadDevice>(keypad_);
    return nullptr;
}

std::unique_ptr<HotPlugMonitor> SimHidPlatform::OpenHotPlugMonitor()
{
    return monitors_.Open();
}

void SimHidPlatform::Raise(HotPlugChange change, const std::vector<std::string>& paths)
{
    for (const auto& path : paths)
        monitors_.Deliver({ change, true, path });
}

void SimHidPlatform::PlugTablet()
{
    {
        // The lock covers only the flag, so the device and the monitors are called without mutex_
        // held. A repeated plug returns here and raises no second set of notices.
        std::lock_guard lock(mutex_);
        if (tabletPresent_)
            return;
        tabletPresent_ = true;
    }
    tablet_->SetPlugged(true);
    const auto pid = tablet_->Config().productId;
    Raise(HotPlugChange::Arrival, { InterfacePath(pid, 0), InterfacePath(pid, 1), InterfacePath(pid, 2) });
}

void SimHidPlatform::UnplugTablet()
{
    {
        std::lock_guard lock(mutex_);
        if (!tabletPresent_)
            return;
        // Cleared before the removal notices go out, so a listener that enumerates on receiving
        // one no longer finds the tablet.
        tabletPresent_ = false;
    }
    tablet_->SetPlugged(false);
    const auto pid = tablet_->Config().productId;
    Raise(HotPlugChange::Removal, { InterfacePath(pid, 0), InterfacePath(pid, 1), InterfacePath(pid, 2) });
}

void SimHidPlatform::PlugKeypad()
{
    {
        std::lock_guard lock(mutex_);
        if (keypadPresent_)
            return;
        keypadPresent_ = true;
    }
    keypad_->SetPlugged(true);
    Raise(HotPlugChange::Arrival, { KeypadPath() });
}

void SimHidPlatform::UnplugKeypad()
{
    {
        std::lock_guard lock(mutex_);
        if (!keypadPresent_)
            return;
        keypadPresent_ = false;
    }
    keypad_->SetPlugged(false);
    Raise(HotPlugChange::Removal, { KeypadPath() });
}

void SimHidPlatform::SetReaderThreadSetup(std::function<std::string()> setup)
{
    std::lock_guard lock(mutex_);
    readerSetup_ = std::move(setup);
}

std::string SimHidPlatform::PrepareReaderThread()
{
    std::function<std::string()> setup;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so a setup function may call back into the
        // platform without deadlocking.
        setup = readerSetup_;
    }
    return setup ? setup() : std::string {};
}

} // namespace tavik
