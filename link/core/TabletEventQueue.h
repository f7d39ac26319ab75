#pragma once
// The bounded queue of decoded events between the reader and the dispatcher.

#include "link/core/LinkLock.h"
#include "link/core/ManualResetEvent.h"
#include "link/core/StampedEvent.h"
#include "link/core/TabletEvent.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavik {

class TabletEventQueue {
public:
    static constexpr std::size_t kCapacity = 256;

    // Every access happens under `lock`; `signal` is set while events wait.
    TabletEventQueue(ILock& lock, DataReadySignal& signal)
        : lock_(lock)
        , signal_(signal)
    {
    }

    // Reader only. A full queue drops its oldest event first: the newest win.
    // `stampUs` is the read time of the report that produced the event.
    void Push(const TabletEvent& event, std::int64_t stampUs = 0);

    // Dispatcher only. An all-zero record (kind 0) when the queue is empty.
    TabletEvent Pop();
    // The same, with the event's read stamp (0 when empty).
    StampedEvent PopStamped();

    // Empties the queue and resets the signal; called after the reader ended.
    void Clear();

    std::size_t Size() const;
    // Events dropped by overflow since construction.
    std::uint64_t DroppedCount() const;
    // Events discarded by a stop: emptied by Clear, or popped by a dispatcher
    // that was told to stop before it could hand them on (NoteDiscarded).
    std::uint64_t DiscardedCount() const;
    void NoteDiscarded();

private:
    ILock& lock_;
    DataReadySignal& signal_;
    std::array<StampedEvent, kCapacity> ring_ {}; // fixed storage: no allocation per report
    std::size_t head_ = 0; // index of the oldest event
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t discarded_ = 0;
};

} // namespace tavik
