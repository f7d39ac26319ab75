/*
 * Fills a TabletIdentity from the open device and keeps the latest one for other threads to copy.
 * ReadTabletIdentity picks the source: a pen interface supplies ids, names and ranges from
 * attributes and descriptor, while the vendor interface supplies them from its path and indexed
 * strings. LinkIdentity::Read works on a snapshot of the device slot and publishes a record only
 * once it is complete.
 */
#include "link/session/LinkIdentity.h"

#include <array>
#include <cstdio>

namespace tavik {
namespace {

// A pen tablet of another vendor: the ids and release number from the device,
// the name and serial the system knows it by, the ranges from its report
// descriptor. There is no standard source for a date.
TabletIdentity ReadPenTabletIdentity(HidDevice& device, const HidAttributes& attributes, const PenInterface& pen)
{
    TabletIdentity identity;
    char id[8];
    // Pads to four lowercase hex digits, so an id of 0x5A reads "005a".
    std::snprintf(id, sizeof id, "%04x", unsigned { attributes.vendorId });
    CopyToField(id, identity.vendorIdText);
    std::snprintf(id, sizeof id, "%04x", unsigned { attributes.productId });
    CopyToField(id, identity.productIdText);
    HidDeviceNames names;
    // Without names, the product name and serial number keep their initial values and the rest is
    // still filled in.
    if (device.GetDeviceNames(names)) {
        CopyToField(names.name, identity.productName);
        CopyToField(names.uniq, identity.serialNumber);
    }
    CopyToField(BcdReleaseText(attributes.versionNumber), identity.firmwareVersion);
    identity.maxX = pen.maxX;
    identity.maxY = pen.maxY;
    identity.maxPressure = pen.maxPressure;
    return identity;
}

TabletIdentity ReadVendorIdentity(HidDevice& device, const std::string& path)
{
    TabletIdentity identity;
    CopyToField(IdTextFromPath(path, "vid_", "VID_"), identity.vendorIdText);
    CopyToField(IdTextFromPath(path, "pid_", "PID_"), identity.productIdText);

    // Zeroed first, so bytes the read leaves alone reach ParseGeometry as zeros.
    std::array<std::uint8_t, 64> geometryBytes {};
    device.GetIndexedString(100, geometryBytes);
    const TabletGeometry geometry = ParseGeometry(geometryBytes);
    identity.maxX = geometry.maxX;
    identity.maxY = geometry.maxY;
    identity.maxPressure = geometry.maxPressure;

    // Each string gets a fresh zeroed buffer, so a short one cannot pick up the tail of the one
    // before.
    auto readText = [&](int index) {
        std::array<std::uint8_t, 128> text {};
        device.GetIndexedString(index, text);
        return Utf16LeToUtf8(text);
    };
    CopyToField(readText(2), identity.productName);
    CopyToField(readText(3), identity.serialNumber);
    CopyToField(readText(4), identity.firmwareVersion);
    CopyToField(readText(5), identity.date);
    return identity;
}

} // namespace

TabletIdentity ReadTabletIdentity(const OpenTablet& tablet, const std::string& foundPath)
{
    if (tablet.pen)
        return ReadPenTabletIdentity(*tablet.device, tablet.attributes, *tablet.pen);
    return ReadVendorIdentity(*tablet.device, foundPath);
}

std::int32_t LinkIdentity::Read(const TabletDeviceSlot& devices, TabletIdentity* destination)
{
    if (!destination)
        return -101;
    // Cleared before the slow device reads, so that meanwhile Identity and Geometry give an empty
    // record and not the previous tablet's. The null check comes earlier, so a call without a
    // destination leaves the record as it was.
    Clear();
    // The snapshot shares the handle, which keeps the device object alive through the reads even
    // if another thread takes it out of the slot.
    const TabletDeviceSlot::Snapshot snapshot = devices.Read();
    if (!snapshot.open)
        return -3;
    const TabletIdentity identity = ReadTabletIdentity(*snapshot.open, snapshot.foundPath);
    {
        std::lock_guard lock(mutex_);
        identity_ = identity;
    }
    *destination = identity;
    return 0;
}

TabletIdentity LinkIdentity::Identity() const
{
    std::lock_guard lock(mutex_);
    return identity_;
}

TabletGeometry LinkIdentity::Geometry() const
{
    std::lock_guard lock(mutex_);
    return { identity_.maxX, identity_.maxY, identity_.maxPressure };
}

void LinkIdentity::Clear()
{
    std::lock_guard lock(mutex_);
    identity_ = TabletIdentity {};
}

} // namespace tavik
