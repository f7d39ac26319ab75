#pragma once
// The drawing settings of the work view: written by the main window's commands on
// the GUI thread, read by the dispatcher thread for every pen step.

#include "views/ColorRef.h"

#include <atomic>

namespace tavik {

struct PenSettings {
    std::atomic<int> drawMode { 1 };
    std::atomic<int> lineWidth { 6 };
    std::atomic<int> smoothing { 0 };
    std::atomic<ColorRef> penColour { MakeColorRef(255, 0, 0) };
};

} // namespace tavik
