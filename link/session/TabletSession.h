#pragma once
// The tablet link as the main window sees it: Start finds and opens the tablet,
// sends the start command, starts the reader and dispatcher threads and reads
// the identity; Stop undoes all of that. Without the vendor interface it opens
// the first pen tablet of any vendor that it may open, read through its report
// descriptor.

#include "link/core/LinkThread.h"
#include "link/session/HotPlugWatcher.h"
#include "link/session/TabletLink.h"
#include "link/vendor/TabletIdentity.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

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

    // Where a one-line notice goes (default: standard error), such as a pen
    // tablet that is present but cannot be opened; each such path is named once.
    void SetNoticeSink(std::function<void(const std::string&)> sink);

private:
    std::int32_t StartPenTablet();
    void StartThreads();
    void StartReader();
    void StartDispatcher();

    std::shared_ptr<TabletLink> link_;
    // Start and Stop may be called from the UI and the hot-plug thread; they
    // never overlap.
    std::mutex startStop_;
    LinkThread reader_;
    LinkThread dispatcher_;
    std::shared_ptr<HidDevice> readerDevice_; // the device the reader reads, for Interrupt at stop
    std::function<void(const std::string&)> notice_;
    std::set<std::string> noticed_; // pen tablet paths already named as unopenable
};

} // namespace tavik
