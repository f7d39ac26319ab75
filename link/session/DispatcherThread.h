#pragma once
// The dispatcher thread's loop: takes events off the queue one at a time and
// offers each to the data listeners in key order.

#include "link/core/LinkThread.h"

#include <chrono>

namespace tavik {

class TabletLink;

// How long an idle dispatcher sleeps before it re-checks on its own. A stop
// wakes it at once, so this only bounds the cost of a lost wake-up.
inline constexpr std::chrono::milliseconds kDispatcherIdleBound { 5000 };

// Runs until the stop flag is set; returns 0. A stop set while a listener runs
// lets that call finish and calls no further listener.
int RunDispatcher(TabletLink& link, ThreadControl& control);

} // namespace tavik
