#pragma once
// The tablet link as the main window sees it: Start finds and opens the tablet,
// sends the start command, starts the reader and dispatcher threads and reads
// the identity; Stop undoes all of that.

#include "HotPlugWatcher.h"
#include "LinkThread.h"
#include "TabletIdentity.h"
#include "TabletLink.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace tavik {

class TabletSession {
public:
    // Stop bounds: a thread that overruns is left to end on its own (detached).
    static constexpr std::chrono::milliseconds kStopBound { 500 };
    static constexpr std::chrono::milliseconds kRestartBound { 2000 };

    explicit TabletSession(std::shared_ptr<TabletLink> link);
    ~TabletSession();
    TabletSession(const TabletSession&) = delete;
    TabletSession& operator=(const TabletSession&) = delete;

    // 0 started; -1 no matching tablet; -2 already open or opening failed.
    std::int32_t Start();
    std::int32_t Stop(); // always 0

    // 0 read and copied; -101 no destination; -3 no tablet open.
    std::int32_t ReadIdentity(TabletIdentity* destination);

    TabletLink& Link();
    bool Running() const;

private:
    void StartReader();
    void StartDispatcher();

    std::shared_ptr<TabletLink> link_;
    // Start and Stop may be called from the UI and the hot-plug thread; they
    // never overlap.
    std::mutex startStop_;
    LinkThread reader_;
    LinkThread dispatcher_;
    std::shared_ptr<HidDevice> readerDevice_; // the device the reader reads, for Interrupt at stop
};

} // namespace tavik
