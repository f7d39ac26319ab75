#pragma once
// Turning one queued pen event into one pointer input.

#include "link/core/TabletEvent.h"
#include "link/platform/PointerInjector.h"
#include "link/platform/ScreenMetrics.h"

#include <cstdint>
#include <optional>

namespace tavik {

// The input for `event` on a screenWidth x screenHeight primary screen, with the
// tablet's maxX/maxY; nullopt when nothing is to be injected (not a pen event,
// Leave, or a zero tablet or screen size, which leaves no position).
std::optional<PointerInput> CursorInputFor(
    const TabletEvent& event, std::uint32_t maxX, std::uint32_t maxY, int screenWidth, int screenHeight);

} // namespace tavik
