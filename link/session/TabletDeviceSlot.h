#pragma once
// The tablet device the link has open, if any, and the interface path the last
// session start found. The handle is shared, so a caller may use it for a moment
// even while another thread closes the device.

#include "link/pen/PenInterface.h"
#include "link/platform/HidPlatform.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavik {

struct OpenTablet {
    std::string path;
    std::shared_ptr<HidDevice> device;
    HidCaps caps;
    HidAttributes attributes;
    std::shared_ptr<const PenInterface> pen; // null: the vendor interface
};

// Opens `path` and reads its attributes and capabilities; nullopt unless all succeeded.
std::optional<OpenTablet> OpenTabletAt(
    HidPlatform& platform, const std::string& path, std::shared_ptr<const PenInterface> pen);

// Every member is guarded by the slot's one mutex, which is held only to copy or
// swap them: never across I/O and never while another lock is taken.
class TabletDeviceSlot {
public:
    // The open device and the found path, read at one moment.
    struct Snapshot {
        std::optional<OpenTablet> open;
        std::string foundPath;
    };

    bool IsOpen() const;
    std::shared_ptr<HidDevice> Device() const;
    HidCaps Caps() const;
    HidAttributes Attributes() const;
    std::shared_ptr<const PenInterface> Pen() const;
    Snapshot Read() const;

    std::string FoundPath() const;
    void SetFoundPath(std::string path);

    void Put(OpenTablet opened);
    // Takes the open device out; the handle closes when its last holder lets go.
    std::optional<OpenTablet> Take();

private:
    mutable std::mutex mutex_;
    std::optional<OpenTablet> open_;
    std::string foundPath_;
};

} // namespace tavik
