#pragma once
// A decoded event with the moment its report was read. The stamp rides beside
// the event so the event record itself keeps its fixed layout.

#include "link/core/TabletEvent.h"

#include <chrono>
#include <cstdint>

namespace tavik {

// Microseconds on the steady clock: the time base of every report stamp.
inline std::int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct StampedEvent {
    TabletEvent event;
    std::int64_t stampUs = 0; // when the report that produced it was read; 0 unknown

    friend bool operator==(const StampedEvent&, const StampedEvent&) = default;
};

} // namespace tavik
