#pragma once
// The extra pen axes (tilt, twist, eraser, serial) of the latest pen report,
// written by the reader thread and read by whoever shows them.

#include "link/pen/DescriptorDecoder.h"

#include <mutex>
#include <optional>

namespace tavik {

class PenAxesSlot {
public:
    void Store(const PenAxes& axes)
    {
        std::lock_guard lock(mutex_);
        latest_ = axes;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        latest_.reset();
    }
    // Nothing until a pen report has arrived since the last Clear.
    std::optional<PenAxes> Latest() const
    {
        std::lock_guard lock(mutex_);
        return latest_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<PenAxes> latest_;
};

} // namespace tavik
