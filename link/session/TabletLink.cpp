/*
 * Ties the link's parts together: most methods forward to the part that owns the state, and the
 * rest join several parts. Opening a device fills the slot, ReaderDecoder then picks the decoder
 * that suits it, and the decoder reports queued pen events back through Sink, which drives the
 * cursor. Commands read the device and its output length from the slot and go out only on the
 * vendor interface.
 */
#include "link/session/TabletLink.h"

#include "link/pen/LivePenDecoder.h"
#include "link/vendor/TabletCommands.h"

namespace tavik {

std::shared_ptr<TabletLink> TabletLink::Create(std::shared_ptr<HidPlatform> platform)
{
    return std::make_shared<TabletLink>(Token {}, std::move(platform));
}

// The private Token lets make_shared use a public constructor while steering callers to Create.
// Shared ownership is required, since ReaderDecoder calls shared_from_this, which throws when no
// shared_ptr owns the object.
TabletLink::TabletLink(Token, std::shared_ptr<HidPlatform> platform)
    : platform_(std::move(platform))
{
}

HidPlatform& TabletLink::Platform()
{
    return *platform_;
}

ILock& TabletLink::GetLinkLock()
{
    return lock_;
}

TabletEventQueue& TabletLink::Queue()
{
    return queue_;
}

RawReportHookSlot& TabletLink::RawHook()
{
    return hook_;
}

std::string TabletLink::ReaderScheduling() const
{
    std::lock_guard lock(schedulingMutex_);
    return readerScheduling_;
}

bool TabletLink::SetReaderScheduling(std::string text)
{
    std::lock_guard lock(schedulingMutex_);
    // Judged before the assignment below. An empty text neither counts as the first nor erases one
    // already kept, so "nice -5" followed by "" leaves "nice -5" and returns false the second
    // time.
    const bool first = readerScheduling_.empty() && !text.empty();
    if (!text.empty())
        readerScheduling_ = std::move(text);
    return first;
}

void TabletLink::RegisterDataListener(DataListener listener)
{
    dataListeners_.Register(listener);
}

void TabletLink::RegisterConnectionListener(ConnectionListener listener)
{
    connectionListeners_.Register(listener);
}

void TabletLink::RegisterDataListener(std::uintptr_t key, DataListenerRegistry::Call listener)
{
    dataListeners_.Register(key, std::move(listener));
}

void TabletLink::RegisterConnectionListener(std::uintptr_t key, ConnectionListenerRegistry::Call listener)
{
    connectionListeners_.Register(key, std::move(listener));
}

void TabletLink::UnregisterDataListener(std::uintptr_t key)
{
    dataListeners_.Unregister(key);
}

void TabletLink::UnregisterConnectionListener(std::uintptr_t key)
{
    connectionListeners_.Unregister(key);
}

void TabletLink::ClearConnectionListeners()
{
    connectionListeners_.Clear();
}

// Runs the listeners on the calling thread, in key order, until one returns 0; those with higher
// keys then do not hear of this change.
void TabletLink::NotifyConnection(std::int32_t code)
{
    const ConnectionRecord record { 0, 0, code };
    const auto listeners = connectionListeners_.Calls();
    for (const auto& listener : *listeners) {
        if (listener(record) == 0)
            break;
    }
}

void TabletLink::SetPointerInjector(std::shared_ptr<PointerInjector> injector)
{
    pointer_.SetPointerInjector(std::move(injector));
}

void TabletLink::SetScreenMetrics(std::shared_ptr<ScreenMetrics> screen)
{
    pointer_.SetScreenMetrics(std::move(screen));
}

void TabletLink::SetCursorEmulation(bool on)
{
    pointer_.SetCursorEmulation(on);
}

bool TabletLink::CursorEmulation() const
{
    return pointer_.CursorEmulation();
}

// Takes the ranges from the last identity read, so ReadIdentity has to have run for the open
// tablet before positions can be scaled to it.
void TabletLink::EmulateCursor(const TabletEvent& event)
{
    const TabletGeometry geometry = identity_.Geometry();
    pointer_.EmulateCursor(event, static_cast<std::uint32_t>(geometry.maxX), static_cast<std::uint32_t>(geometry.maxY));
}

void TabletLink::ReleaseHeldButton()
{
    pointer_.ReleaseHeldButton();
}

void TabletLink::Sink::OnPenQueued(const TabletEvent& event)
{
    // Checking the switch first spares the identity's lock and copy for each pen event while
    // emulation is off.
    if (link_.CursorEmulation())
        link_.EmulateCursor(event);
}

bool TabletLink::IsTabletOpen() const
{
    return devices_.IsOpen();
}

std::shared_ptr<HidDevice> TabletLink::OpenDevice() const
{
    return devices_.Device();
}

HidCaps TabletLink::OpenDeviceCaps() const
{
    return devices_.Caps();
}

HidAttributes TabletLink::OpenDeviceAttributes() const
{
    return devices_.Attributes();
}

std::string TabletLink::TabletDevicePath() const
{
    return devices_.FoundPath();
}

// Opening a device does not set this path, so a session start has to do it. ReadIdentity takes the
// vendor interface's ids from it, and the hot-plug code compares a removed pen interface against
// it.
void TabletLink::SetTabletDevicePath(std::string path)
{
    devices_.SetFoundPath(std::move(path));
}

bool TabletLink::OpenTabletDevice(const std::string& path)
{
    return OpenTabletDevice(path, nullptr);
}

bool TabletLink::OpenTabletDevice(const std::string& path, std::shared_ptr<const PenInterface> pen)
{
    auto opened = OpenTabletAt(*platform_, path, std::move(pen));
    // On failure the slot and the pen axes are untouched, so a device that was already open stays
    // open.
    if (!opened)
        return false;
    // Cleared before the device shows as open, so no one sees the last tablet's axes with it.
    penAxes_.Clear();
    devices_.Put(std::move(*opened));
    return true;
}

std::shared_ptr<const PenInterface> TabletLink::OpenPenInterface() const
{
    return devices_.Pen();
}

// Call after the device is open, since the choice is made from the slot at that moment. The vendor
// case uses shared_ptr's aliasing form: the pointer leads to the decoder_ member but counts as an
// owner of the whole link, so the link cannot go while a reader holds it.
std::shared_ptr<InputReportDecoder> TabletLink::ReaderDecoder()
{
    if (auto pen = OpenPenInterface())
        return std::make_shared<LivePenDecoder>(*pen, queue_, hook_, &sink_, penAxes_);
    // The vendor decoder keeps its state across readers; it lives as long as the link.
    return std::shared_ptr<InputReportDecoder>(shared_from_this(), &decoder_);
}

// The slot is emptied first, so the tablet already shows as closed when the release is injected.
// With nothing open, only the button release remains to be done.
void TabletLink::CloseTabletDevice()
{
    // The handle closes when the last holder (perhaps an overrunning reader)
    // lets go; this one only after the held button's release.
    const auto closing = devices_.Take();
    ReleaseHeldButton();
}

std::int32_t TabletLink::ReadIdentity(TabletIdentity* destination)
{
    return identity_.Read(devices_, destination);
}

TabletIdentity TabletLink::Identity() const
{
    return identity_.Identity();
}

void TabletLink::ClearIdentity()
{
    identity_.Clear();
}

std::int32_t TabletLink::SendStartCommand()
{
    // This shared handle keeps the device object alive until the write returns, even if the tablet
    // is closed meanwhile.
    auto device = OpenDevice();
    // Vendor commands go to the vendor interface only, never to another vendor's tablet.
    if (!device || OpenPenInterface())
        return 0;
    auto report = BuildStartCommand(OpenDeviceCaps().outputReportByteLength);
    return report ? WriteCommand(*device, *report) : 0;
}

std::int32_t TabletLink::SendEchoCommand(const std::array<std::uint8_t, 6>& bytes)
{
    // An echo whose first byte is 0 is dropped before the device is looked at, with the same
    // result 0 as when no vendor tablet is open.
    if (bytes[0] == 0)
        return 0;
    auto device = OpenDevice();
    if (!device || OpenPenInterface())
        return 0;
    auto report = BuildEchoCommand(OpenDeviceCaps().outputReportByteLength, bytes);
    return report ? WriteCommand(*device, *report) : 0;
}

} // namespace tavik
