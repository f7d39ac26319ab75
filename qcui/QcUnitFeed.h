#pragma once
// What the QC panel learns about the tablet, in the order it happened: plug-ins,
// the identity read after each, every decoded event with its read stamp, and
// unplugs. Link threads (hot-plug, dispatcher) add; the GUI thread takes the lot.
// One ordered queue keeps a new unit's first events behind the plug-in that
// starts it, whichever thread reported what.

#include "qc/UnitIdentity.h"

#include "link/core/ReportArrival.h"
#include "link/core/StampedEvent.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tavik {

struct QcFeedEntry {
    enum class Kind { Plugged, Identified, Event, Report, Unplugged };
    Kind kind = Kind::Event;
    StampedEvent event; // Event
    UnitIdentity identity; // Identified
    ReportArrival report; // Report
};

class QcUnitFeed {
public:
    // Entries not taken before this many are waiting are counted as lost, not kept.
    static constexpr std::size_t kMaxWaiting = 1 << 16;

    // Nothing is kept until a panel takes the feed.
    void SetEnabled(bool enabled);

    void Plugged();
    void Identified(const UnitIdentity& identity);
    void Event(const StampedEvent& event);
    // Every report the reader met, on the reader thread.
    void Report(const ReportArrival& report);
    void Unplugged();

    std::vector<QcFeedEntry> Take();
    // Events and reports lost to a full queue since the last call.
    std::uint64_t TakeLost();

private:
    void Add(QcFeedEntry entry);

    std::mutex mutex_;
    bool enabled_ = false;
    std::vector<QcFeedEntry> waiting_;
    std::uint64_t lost_ = 0;
};

} // namespace tavik
