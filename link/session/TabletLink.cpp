#include "link/session/TabletLink.h"

#include "link/pen/LivePenDecoder.h"
#include "link/pointer/CursorEmulation.h"
#include "link/vendor/IdentityFields.h"
#include "link/vendor/TabletCommands.h"

#include <cstdio>

namespace tavik {

std::shared_ptr<TabletLink> TabletLink::Create(std::shared_ptr<HidPlatform> platform)
{
    return std::make_shared<TabletLink>(Token {}, std::move(platform));
}

TabletLink::TabletLink(Token, std::shared_ptr<HidPlatform> platform)
    : platform_(std::move(platform))
{
}

TabletLink::~TabletLink()
{
    ReleaseHeldButton();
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
    std::lock_guard lock(emulationMutex_);
    injector_ = std::move(injector);
}

void TabletLink::SetScreenMetrics(std::shared_ptr<ScreenMetrics> screen)
{
    std::lock_guard lock(emulationMutex_);
    screen_ = std::move(screen);
}

void TabletLink::SetCursorEmulation(bool on)
{
    {
        LockGuard guard(lock_);
        cursorSwitch_ = on ? 1 : 0;
    }
    if (!on)
        ReleaseHeldButton();
}

bool TabletLink::CursorEmulation()
{
    LockGuard guard(lock_);
    return cursorSwitch_ == 1;
}

void TabletLink::EmulateCursor(const TabletEvent& event)
{
    std::shared_ptr<PointerInjector> injector;
    std::shared_ptr<ScreenMetrics> screen;
    {
        std::lock_guard lock(emulationMutex_);
        injector = injector_;
        screen = screen_;
    }
    if (!injector || !screen)
        return;
    std::uint32_t maxX = 0;
    std::uint32_t maxY = 0;
    {
        std::lock_guard lock(identityMutex_);
        maxX = static_cast<std::uint32_t>(identity_.maxX);
        maxY = static_cast<std::uint32_t>(identity_.maxY);
    }
    const auto input = CursorInputFor(event, maxX, maxY, screen->Width(), screen->Height());
    if (!input)
        return;
    const ScreenLayout layout = screen->Layout();
    std::lock_guard lock(injectMutex_);
    // Switched off meanwhile: the switch's release has been made, nothing may follow it.
    if (!CursorEmulation())
        return;
    injector->InjectOnDesktop(*input, layout);
    if (input->flags & PointerInput::LeftDown)
        pressedOn_ = injector;
    if (input->flags & PointerInput::LeftUp)
        pressedOn_.reset();
}

void TabletLink::ReleaseHeldButton()
{
    std::lock_guard lock(injectMutex_);
    if (!pressedOn_)
        return;
    PointerInput release;
    release.flags = PointerInput::LeftUp;
    pressedOn_->Inject(release);
    pressedOn_.reset();
}

void TabletLink::Sink::OnPenQueued(const TabletEvent& event)
{
    if (link_.CursorEmulation())
        link_.EmulateCursor(event);
}

bool TabletLink::IsTabletOpen() const
{
    std::lock_guard lock(deviceMutex_);
    return device_.has_value();
}

std::shared_ptr<HidDevice> TabletLink::OpenDevice() const
{
    std::lock_guard lock(deviceMutex_);
    return device_ ? device_->device : nullptr;
}

HidCaps TabletLink::OpenDeviceCaps() const
{
    std::lock_guard lock(deviceMutex_);
    return device_ ? device_->caps : HidCaps {};
}

HidAttributes TabletLink::OpenDeviceAttributes() const
{
    std::lock_guard lock(deviceMutex_);
    return device_ ? device_->attributes : HidAttributes {};
}

std::string TabletLink::TabletDevicePath() const
{
    std::lock_guard lock(deviceMutex_);
    return tabletDevicePath_;
}

void TabletLink::SetTabletDevicePath(std::string path)
{
    std::lock_guard lock(deviceMutex_);
    tabletDevicePath_ = std::move(path);
}

bool TabletLink::OpenTabletDevice(const std::string& path)
{
    return OpenTabletDevice(path, nullptr);
}

bool TabletLink::OpenTabletDevice(const std::string& path, std::shared_ptr<const PenInterface> pen)
{
    TabletDevice opened;
    opened.path = path;
    opened.pen = std::move(pen);
    opened.device = platform_->Open(path);
    if (!opened.device)
        return false;
    if (!opened.device->GetAttributes(opened.attributes) || !opened.device->GetCaps(opened.caps))
        return false;
    std::lock_guard lock(deviceMutex_);
    device_ = std::move(opened);
    penAxes_.Clear();
    return true;
}

std::shared_ptr<const PenInterface> TabletLink::OpenPenInterface() const
{
    std::lock_guard lock(deviceMutex_);
    return device_ ? device_->pen : nullptr;
}

std::shared_ptr<InputReportDecoder> TabletLink::ReaderDecoder()
{
    if (auto pen = OpenPenInterface())
        return std::make_shared<LivePenDecoder>(*pen, queue_, hook_, &sink_, penAxes_);
    // The vendor decoder keeps its state across readers; it lives as long as the link.
    return std::shared_ptr<InputReportDecoder>(shared_from_this(), &decoder_);
}

void TabletLink::CloseTabletDevice()
{
    std::optional<TabletDevice> closing;
    {
        std::lock_guard lock(deviceMutex_);
        closing.swap(device_);
    }
    // The handle closes when the last holder (perhaps an overrunning reader) lets go.
    ReleaseHeldButton();
}

std::int32_t TabletLink::ReadIdentity(TabletIdentity* destination)
{
    if (!destination)
        return -101;
    ClearIdentity();
    std::string path;
    std::shared_ptr<HidDevice> device;
    std::shared_ptr<const PenInterface> pen;
    HidAttributes attributes;
    {
        std::lock_guard lock(deviceMutex_);
        if (!device_)
            return -3;
        device = device_->device;
        path = tabletDevicePath_;
        pen = device_->pen;
        attributes = device_->attributes;
    }

    TabletIdentity identity;
    if (pen) {
        // A pen tablet of another vendor: the ids and release number from the
        // device, the name and serial the system knows it by, the ranges from its
        // report descriptor. There is no standard source for a date.
        char id[8];
        std::snprintf(id, sizeof id, "%04x", unsigned { attributes.vendorId });
        CopyToField(id, identity.vendorIdText);
        std::snprintf(id, sizeof id, "%04x", unsigned { attributes.productId });
        CopyToField(id, identity.productIdText);
        HidDeviceNames names;
        if (device->GetDeviceNames(names)) {
            CopyToField(names.name, identity.productName);
            CopyToField(names.uniq, identity.serialNumber);
        }
        CopyToField(BcdReleaseText(attributes.versionNumber), identity.firmwareVersion);
        identity.maxX = pen->maxX;
        identity.maxY = pen->maxY;
        identity.maxPressure = pen->maxPressure;
        {
            std::lock_guard lock(identityMutex_);
            identity_ = identity;
        }
        *destination = identity;
        return 0;
    }

    CopyToField(IdTextFromPath(path, "vid_", "VID_"), identity.vendorIdText);
    CopyToField(IdTextFromPath(path, "pid_", "PID_"), identity.productIdText);

    std::array<std::uint8_t, 64> geometryBytes {};
    device->GetIndexedString(100, geometryBytes);
    const TabletGeometry geometry = ParseGeometry(geometryBytes);
    identity.maxX = geometry.maxX;
    identity.maxY = geometry.maxY;
    identity.maxPressure = geometry.maxPressure;

    auto readText = [&](int index) {
        std::array<std::uint8_t, 128> text {};
        device->GetIndexedString(index, text);
        return Utf16LeToUtf8(text);
    };
    CopyToField(readText(2), identity.productName);
    CopyToField(readText(3), identity.serialNumber);
    CopyToField(readText(4), identity.firmwareVersion);
    CopyToField(readText(5), identity.date);

    {
        std::lock_guard lock(identityMutex_);
        identity_ = identity;
    }
    *destination = identity;
    return 0;
}

TabletIdentity TabletLink::Identity() const
{
    std::lock_guard lock(identityMutex_);
    return identity_;
}

void TabletLink::ClearIdentity()
{
    std::lock_guard lock(identityMutex_);
    identity_ = TabletIdentity {};
}

std::int32_t TabletLink::SendStartCommand()
{
    auto device = OpenDevice();
    // Vendor commands go to the vendor interface only, never to another vendor's tablet.
    if (!device || OpenPenInterface())
        return 0;
    auto report = BuildStartCommand(OpenDeviceCaps().outputReportByteLength);
    return report ? WriteCommand(*device, *report) : 0;
}

std::int32_t TabletLink::SendEchoCommand(const std::array<std::uint8_t, 6>& bytes)
{
    if (bytes[0] == 0)
        return 0;
    auto device = OpenDevice();
    if (!device || OpenPenInterface())
        return 0;
    auto report = BuildEchoCommand(OpenDeviceCaps().outputReportByteLength, bytes);
    return report ? WriteCommand(*device, *report) : 0;
}

} // namespace tavik
