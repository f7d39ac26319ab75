/*
 * Collects what link threads report about the tablet into one queue under a mutex, until the GUI
 * thread swaps the whole queue out. Every reporting method wraps its argument in an entry and goes
 * through Add, which drops it while the feed is disabled.
 */
#include "qcui/QcUnitFeed.h"

#include <utility>

namespace tavik {

void QcUnitFeed::SetEnabled(bool enabled)
{
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    // Old entries must not greet the next panel; the lost count is left as it is.
    if (!enabled)
        waiting_.clear();
}

void QcUnitFeed::Plugged()
{
    Add({ QcFeedEntry::Kind::Plugged, {}, {}, {} });
}

void QcUnitFeed::Identified(const UnitIdentity& identity)
{
    Add({ QcFeedEntry::Kind::Identified, {}, identity, {} });
}

void QcUnitFeed::Event(const StampedEvent& event)
{
    Add({ QcFeedEntry::Kind::Event, event, {}, {} });
}

void QcUnitFeed::Report(const ReportArrival& report)
{
    Add({ QcFeedEntry::Kind::Report, {}, {}, report });
}

void QcUnitFeed::Unplugged()
{
    Add({ QcFeedEntry::Kind::Unplugged, {}, {}, {} });
}

void QcUnitFeed::Add(QcFeedEntry entry)
{
    std::lock_guard lock(mutex_);
    if (!enabled_)
        return;
    // Plug changes are always kept: losing one would merge two units.
    const bool data = entry.kind == QcFeedEntry::Kind::Event || entry.kind == QcFeedEntry::Kind::Report;
    // The size counts every kind, so plug changes can push the queue past 65536 entries.
    if (data && waiting_.size() >= kMaxWaiting) {
        ++lost_;
        return;
    }
    waiting_.push_back(std::move(entry));
}

std::vector<QcFeedEntry> QcUnitFeed::Take()
{
    std::lock_guard lock(mutex_);
    std::vector<QcFeedEntry> out;
    // Swapping keeps the lock short: no entry is copied while link threads wait.
    out.swap(waiting_);
    return out;
}

std::uint64_t QcUnitFeed::TakeLost()
{
    std::lock_guard lock(mutex_);
    return std::exchange(lost_, 0);
}

} // namespace tavik
