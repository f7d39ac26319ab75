/*
 * Turns hot-plug notices into connection codes, 1 for an arrival and 0 for a removal, and hands
 * them to the link's connection listeners. The watcher thread waits on the platform monitor and
 * passes each notice to NoticeConnectionCode, which applies the tester's path rules first and the
 * pen rules second; -1 means nothing is announced.
 */
#include "HotPlugWatcher.h"

#include "TabletLink.h"
#include "TabletMatching.h"

namespace tavik {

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
    // With a pen interface open, the removal of a tester path is dropped here and does not fall
    // through to the pen rules.
    if (code == 0 && link.OpenPenInterface())
        return -1;
    return code >= 0 ? code : PenConnectionCodeFor(link, notice);
}

HotPlugWatcher::HotPlugWatcher(std::shared_ptr<TabletLink> link)
    : link_(std::move(link))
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
    // The body captures the link and monitor by shared pointer instead of this, so both outlive a
    // thread that overran its bound.
    thread_.Start([link = link_, monitor = monitor_](ThreadControl& control) {
        while (!control.StopRequested()) {
            const auto notice = monitor->WaitNotice();
            if (!notice || control.StopRequested())
                continue;
            const int code = NoticeConnectionCode(*link, *notice);
            if (code >= 0)
                link->NotifyConnection(code);
        }
    });
    return true;
}

void HotPlugWatcher::Shutdown()
{
    if (thread_.Recorded()) {
        // The loop tests the stop flag only between waits, so Wake has to end a pending
        // WaitNotice.
        thread_.Stop(kShutdownBound, [monitor = monitor_] { monitor->Wake(); });
        monitor_.reset();
    }
    link_->ClearConnectionListeners();
}

} // namespace tavik
