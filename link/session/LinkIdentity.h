#pragma once
// The open tablet's identity as the link last read it: written by the thread
// that starts a session, read by the views and, for the cursor mapping, by the
// reader thread.

#include "link/session/TabletDeviceSlot.h"
#include "link/vendor/IdentityFields.h"
#include "link/vendor/TabletIdentity.h"

#include <cstdint>
#include <mutex>

namespace tavik {

// Reads the identity of an open tablet: the vendor interface's indexed strings,
// or for a pen tablet of another vendor its ids and names from the device and
// its ranges from the report descriptor. The vendor and product ids of the
// vendor interface come from `foundPath`, the path the session start found.
TabletIdentity ReadTabletIdentity(const OpenTablet& tablet, const std::string& foundPath);

// The record is guarded by one mutex, held only to copy it: never across the
// device reads and never while another lock is taken.
class LinkIdentity {
public:
    // Reads the identity of the tablet open in `devices` into the record and
    // copies it to `destination`: 0 read, -101 no destination, -3 no tablet open
    // (the record is then cleared and the destination left untouched).
    std::int32_t Read(const TabletDeviceSlot& devices, TabletIdentity* destination);
    TabletIdentity Identity() const;
    // The ranges alone, for the cursor mapping of every pen event.
    TabletGeometry Geometry() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    TabletIdentity identity_;
};

} // namespace tavik
