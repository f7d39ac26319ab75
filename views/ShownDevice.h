#pragma once
// The device record the work view's rows show, with the limits pen steps are
// scaled by and the pen id on show. Written from the GUI and hot-plug threads,
// read by the dispatcher thread.

#include "link/vendor/TabletIdentity.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tavik {

class ShownDevice {
public:
    void Set(const TabletInfo& info)
    {
        {
            std::lock_guard lock(mutex_);
            record_ = info;
        }
        maxX_.store(info.maxX, std::memory_order_relaxed);
        maxY_.store(info.maxY, std::memory_order_relaxed);
        maxPressure_.store(info.maxPressure, std::memory_order_relaxed);
        penId_.store(info.channelCount, std::memory_order_relaxed);
    }

    TabletInfo Record() const
    {
        std::lock_guard lock(mutex_);
        return record_;
    }

    std::int32_t MaxX() const { return maxX_.load(std::memory_order_relaxed); }
    std::int32_t MaxY() const { return maxY_.load(std::memory_order_relaxed); }
    std::int32_t MaxPressure() const { return maxPressure_.load(std::memory_order_relaxed); }

    // The leading integer of the pen id row; whether `penId` differs from it.
    bool ChangePenId(std::int32_t penId) { return penId_.exchange(penId, std::memory_order_relaxed) != penId; }
    void ResetPenId() { penId_.store(0, std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    TabletInfo record_;
    std::atomic<std::int32_t> maxX_ { 0 };
    std::atomic<std::int32_t> maxY_ { 0 };
    std::atomic<std::int32_t> maxPressure_ { 0 };
    std::atomic<std::int32_t> penId_ { 0 };
};

} // namespace tavik
