#pragma once
// Observers of every dequeued event with its read stamp (timing statistics and
// similar), called on the dispatcher thread before the data listeners.

#include "link/core/ObserverList.h"
#include "link/core/StampedEvent.h"

namespace tavik {

using StampedEventObservers = ObserverList<StampedEvent>;

} // namespace tavik
