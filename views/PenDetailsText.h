#pragma once
// The work view's line about a pen tablet read through its report descriptor:
// its ranges and size, then the tilt and eraser of its latest pen report.

#include "link/pen/DescriptorDecoder.h"
#include "link/pen/PenInterface.h"

#include <optional>
#include <string>

namespace tavik {

// Two lines, e.g. "Max X 50800 · Max Y 30480 · 254.0 × 152.4 mm" and
// "Tilt X -12° Y 5° · Eraser off". Tilt is in degrees where the descriptor
// gives them, else in the device's units; "Tilt –" before the first report.
std::string FormatPenDetails(const PenInterface& pen, const std::optional<PenAxes>& axes);

} // namespace tavik
