#include "qc/StateRate.h"

#include <algorithm>

namespace tavik {

void StateRate::Add(std::int64_t stampUs, bool follows)
{
    if (!follows || inRun_ == 0) {
        // The run that ends counts as a whole when it never filled a window.
        if (inRun_ > 1 && inRun_ <= kWindow) {
            shortSpanUs_ += lastUs_ - runStartUs_;
            shortIntervals_ += inRun_ - 1;
        }
        inRun_ = 0;
        runStartUs_ = stampUs;
    } else {
        ++intervals_;
    }
    ring_[inRun_ % ring_.size()] = stampUs;
    ++inRun_;
    lastUs_ = stampUs;
    if (inRun_ > kWindow) {
        const std::int64_t first = ring_[(inRun_ - kWindow - 1) % ring_.size()];
        windowsUs_.push_back(static_cast<double>(stampUs - first) / kWindow);
    }
}

double StateRate::PerSecond() const
{
    if (!windowsUs_.empty()) {
        std::vector<double> w = windowsUs_;
        auto mid = w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2);
        std::nth_element(w.begin(), mid, w.end());
        return *mid > 0 ? 1e6 / *mid : 0.0;
    }
    std::int64_t span = shortSpanUs_;
    std::size_t n = shortIntervals_;
    if (inRun_ > 1) {
        span += lastUs_ - runStartUs_;
        n += inRun_ - 1;
    }
    return span > 0 ? static_cast<double>(n) * 1e6 / static_cast<double>(span) : 0.0;
}

} // namespace tavik
