#pragma once
// Observers of every input report the reader decodes, called on the reader
// thread right after the report's events were queued. The next read waits for
// them, so they must be cheap: copy what they need and return.

#include "link/core/ObserverList.h"
#include "link/core/ReportArrival.h"

namespace tavik {

using ReportArrivalObservers = ObserverList<ReportArrival>;

} // namespace tavik
