#include "link/session/HotPlugWatcher.h"

#include "link/pen/PenInterface.h"
#include "link/session/TabletLink.h"
#include "link/vendor/TabletMatching.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tavik {

namespace {

using Clock = std::chrono::steady_clock;

// A pen interface of the tester's own vendor, held back until its product's
// vendor interface arrives or the grace ends.
struct WaitingPen {
    std::string path;
    Clock::time_point due;
};

std::optional<std::chrono::milliseconds> TimeLeft(const std::optional<WaitingPen>& waiting)
{
    if (!waiting)
        return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(waiting->due - Clock::now());
    return std::max(left, std::chrono::milliseconds::zero());
}

// Whether an arriving interface of the tester's own vendor, other than the
// vendor interface, is held back for the vendor interface that announces its
// product (only while no tablet is open). When none arrives within the grace,
// the watcher offers it as a pen tablet if its descriptor declares a pen.
bool AwaitsVendorInterface(TabletLink& link, const HotPlugNotice& notice)
{
    return notice.hidInterface && notice.change == HotPlugChange::Arrival && !link.IsTabletOpen()
        && HasTabletVendorId(notice.path) && !MatchesTabletArrivalPath(notice.path);
}

} // namespace

int ConnectionCodeFor(const HotPlugNotice& notice)
{
    if (!notice.hidInterface)
        return -1;
    if (notice.change == HotPlugChange::Arrival)
        return MatchesTabletArrivalPath(notice.path) ? 1 : -1;
    return MatchesTabletRemovalPath(notice.path) ? 0 : -1;
}

int PenConnectionCodeFor(TabletLink& link, const HotPlugNotice& notice)
{
    if (!notice.hidInterface)
        return -1;
    if (notice.change == HotPlugChange::Removal)
        return link.OpenPenInterface() && notice.path == link.TabletDevicePath() ? 0 : -1;
    // The tester's own tablet is announced by its vendor interface, not by the
    // pen interfaces beside it that arrive first.
    if (link.IsTabletOpen() || HasTabletVendorId(notice.path))
        return -1;
    return PenInterfaceAt(link.Platform(), notice.path) ? 1 : -1;
}

int NoticeConnectionCode(TabletLink& link, const HotPlugNotice& notice)
{
    const int code = ConnectionCodeFor(notice);
    if (code == 0 && link.OpenPenInterface())
        return -1;
    return code >= 0 ? code : PenConnectionCodeFor(link, notice);
}

HotPlugWatcher::HotPlugWatcher(std::shared_ptr<TabletLink> link, std::chrono::milliseconds vendorInterfaceGrace)
    : link_(std::move(link))
    , vendorInterfaceGrace_(vendorInterfaceGrace)
{
}

HotPlugWatcher::~HotPlugWatcher()
{
    Shutdown();
}

bool HotPlugWatcher::Start()
{
    if (thread_.Recorded())
        Shutdown();
    // Subscribed here, not on the thread, so nothing raised after Start is missed.
    monitor_ = link_->Platform().OpenHotPlugMonitor();
    if (!monitor_)
        return false;
    thread_.Start([link = link_, monitor = monitor_, grace = vendorInterfaceGrace_](ThreadControl& control) {
        std::optional<WaitingPen> waiting;
        while (!control.StopRequested()) {
            const auto notice = monitor->WaitNoticeFor(TimeLeft(waiting));
            if (control.StopRequested())
                continue;
            if (notice) {
                const int code = NoticeConnectionCode(*link, *notice);
                if (code == 1 || (waiting && notice->change == HotPlugChange::Removal && notice->path == waiting->path))
                    waiting.reset();
                else if (!waiting && AwaitsVendorInterface(*link, *notice))
                    waiting = WaitingPen { notice->path, Clock::now() + grace };
                if (code >= 0)
                    link->NotifyConnection(code);
            }
            // No vendor interface came: the product is a pen tablet like any other.
            if (waiting && Clock::now() >= waiting->due) {
                const std::string path = std::move(waiting->path);
                waiting.reset();
                if (!link->IsTabletOpen() && PenInterfaceAt(link->Platform(), path))
                    link->NotifyConnection(1);
            }
        }
    });
    return true;
}

void HotPlugWatcher::Shutdown()
{
    if (thread_.Recorded()) {
        thread_.Stop(kShutdownBound, [monitor = monitor_] { monitor->Wake(); });
        monitor_.reset();
    }
    link_->ClearConnectionListeners();
}

} // namespace tavik
