#pragma once
// Follows the tablet being plugged in and out: a thread of its own waits for the
// platform's arrival and removal notices, picks out the tablet's vendor
// interface by its path (or, while no tablet is open, a pen tablet of any vendor
// by its report descriptor, the tester's own vendor's only when its product has
// no vendor interface) and offers the change to the connection listeners.

#include "link/core/LinkThread.h"
#include "link/platform/HidPlatform.h"

#include <chrono>
#include <memory>

namespace tavik {

class TabletLink;

class HotPlugWatcher {
public:
    static constexpr std::chrono::milliseconds kShutdownBound { 3000 };
    // How long a pen interface of the tester's own vendor waits for the vendor
    // interface of its product, which USB may enumerate a little later.
    static constexpr std::chrono::milliseconds kVendorInterfaceGrace { 1500 };

    explicit HotPlugWatcher(
        std::shared_ptr<TabletLink> link, std::chrono::milliseconds vendorInterfaceGrace = kVendorInterfaceGrace);
    ~HotPlugWatcher();
    HotPlugWatcher(const HotPlugWatcher&) = delete;
    HotPlugWatcher& operator=(const HotPlugWatcher&) = delete;

    // Starts the watcher thread (shutting a running one down first); true when
    // it started. Notices raised after Start returns are seen.
    bool Start();
    // Ends the thread and empties the connection registry; harmless when repeated.
    void Shutdown();

private:
    std::shared_ptr<TabletLink> link_;
    std::shared_ptr<HotPlugMonitor> monitor_;
    std::chrono::milliseconds vendorInterfaceGrace_;
    LinkThread thread_;
};

// What one notice means for the connection listeners: 1 arrival, 0 removal of
// the tablet's vendor interface, -1 nothing.
int ConnectionCodeFor(const HotPlugNotice& notice);

// The same for a pen tablet of another vendor: 1 when its pen interface arrives
// while no tablet is open, 0 when the open pen tablet's interface goes, -1 nothing.
int PenConnectionCodeFor(TabletLink& link, const HotPlugNotice& notice);

// What the watcher tells the listeners: the vendor tablet's code, else the pen
// tablet's. While a pen tablet of another vendor is open, a vendor tablet that
// goes is another device and leaves the session alone.
int NoticeConnectionCode(TabletLink& link, const HotPlugNotice& notice);

} // namespace tavik
