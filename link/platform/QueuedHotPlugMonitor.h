#pragma once
// A hot-plug monitor fed from inside the process: notices queue up until the
// owner's thread takes them. Used by the in-process platforms.

#include "platform/HidPlatform.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace tavik {

class QueuedHotPlugMonitor : public HotPlugMonitor {
public:
    void Deliver(const HotPlugNotice& notice)
    {
        {
            std::lock_guard lock(mutex_);
            notices_.push_back(notice);
        }
        changed_.notify_all();
    }

    std::optional<HotPlugNotice> WaitNotice() override
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return woken_ || !notices_.empty(); });
        if (woken_) {
            woken_ = false;
            return std::nullopt;
        }
        HotPlugNotice notice = std::move(notices_.front());
        notices_.pop_front();
        return notice;
    }

    void Wake() override
    {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<HotPlugNotice> notices_;
    bool woken_ = false;
};

}  // namespace tavik
