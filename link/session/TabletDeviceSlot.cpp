/*
 * Opens a tablet device and holds it for the threads that share it. OpenTabletAt does the I/O
 * before the slot is involved, and Put then installs the finished result in one swap. The getters
 * hand out copies made under the mutex, so a caller's copy outlives a later Put or Take.
 */
#include "link/session/TabletDeviceSlot.h"

namespace tavik {

std::optional<OpenTablet> OpenTabletAt(
    HidPlatform& platform, const std::string& path, std::shared_ptr<const PenInterface> pen)
{
    OpenTablet opened;
    opened.path = path;
    opened.pen = std::move(pen);
    opened.device = platform.Open(path);
    if (!opened.device)
        return std::nullopt;
    // An early return here drops the only reference this function holds to the device, so a
    // half-read tablet is not kept.
    if (!opened.device->GetAttributes(opened.attributes) || !opened.device->GetCaps(opened.caps))
        return std::nullopt;
    return opened;
}

bool TabletDeviceSlot::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return open_.has_value();
}

std::shared_ptr<HidDevice> TabletDeviceSlot::Device() const
{
    std::lock_guard lock(mutex_);
    return open_ ? open_->device : nullptr;
}

HidCaps TabletDeviceSlot::Caps() const
{
    std::lock_guard lock(mutex_);
    // A closed slot gives default capabilities; IsOpen or Device tells that case apart.
    return open_ ? open_->caps : HidCaps {};
}

HidAttributes TabletDeviceSlot::Attributes() const
{
    std::lock_guard lock(mutex_);
    return open_ ? open_->attributes : HidAttributes {};
}

std::shared_ptr<const PenInterface> TabletDeviceSlot::Pen() const
{
    std::lock_guard lock(mutex_);
    return open_ ? open_->pen : nullptr;
}

TabletDeviceSlot::Snapshot TabletDeviceSlot::Read() const
{
    std::lock_guard lock(mutex_);
    // Copied under one lock, because separate calls to Device and FoundPath could have a Put or
    // Take fall between them.
    return { open_, foundPath_ };
}

std::string TabletDeviceSlot::FoundPath() const
{
    std::lock_guard lock(mutex_);
    return foundPath_;
}

void TabletDeviceSlot::SetFoundPath(std::string path)
{
    std::lock_guard lock(mutex_);
    foundPath_ = std::move(path);
}

void TabletDeviceSlot::Put(OpenTablet opened)
{
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // released before the old device goes.
    std::optional<OpenTablet> replaced(std::move(opened));
    std::lock_guard lock(mutex_);
    replaced.swap(open_);
    // A device replaced here closes after the mutex is let go.
}

std::optional<OpenTablet> TabletDeviceSlot::Take()
{
    std::optional<OpenTablet> taken;
    std::lock_guard lock(mutex_);
    taken.swap(open_);
    return taken;
}

} // namespace tavik
