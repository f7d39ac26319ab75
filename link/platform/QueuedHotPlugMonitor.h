#pragma once
// Hot-plug monitors fed from inside the process: notices queue up until the
// owner's thread takes them. Used by the in-process platforms (fake, simulated).

#include "link/platform/HidPlatform.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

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

    std::optional<HotPlugNotice> WaitNoticeFor(std::optional<std::chrono::milliseconds> timeout) override
    {
        std::unique_lock lock(mutex_);
        const auto ready = [&] { return woken_ || !notices_.empty(); };
        if (!timeout)
            changed_.wait(lock, ready);
        else if (!changed_.wait_for(lock, *timeout, ready))
            return std::nullopt;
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

// The monitors a platform has handed out. It keeps only weak references, so a
// monitor dies with its owner; a notice reaches every monitor open at the time.
class HotPlugMonitorSet {
public:
    std::unique_ptr<HotPlugMonitor> Open()
    {
        auto monitor = std::make_shared<QueuedHotPlugMonitor>();
        {
            std::lock_guard lock(mutex_);
            std::erase_if(monitors_, [](const auto& weak) { return weak.expired(); });
            monitors_.push_back(monitor);
        }
        return std::make_unique<Handle>(std::move(monitor));
    }

    void Deliver(const HotPlugNotice& notice)
    {
        std::vector<std::shared_ptr<QueuedHotPlugMonitor>> targets;
        {
            std::lock_guard lock(mutex_);
            for (const auto& weak : monitors_)
                if (auto monitor = weak.lock())
                    targets.push_back(std::move(monitor));
        }
        // Delivered outside the set's lock: a monitor's owner may be opening another.
        for (const auto& monitor : targets)
            monitor->Deliver(notice);
    }

private:
    struct Handle final : HotPlugMonitor {
        explicit Handle(std::shared_ptr<QueuedHotPlugMonitor> monitor)
            : monitor_(std::move(monitor))
        {
        }
        std::optional<HotPlugNotice> WaitNoticeFor(std::optional<std::chrono::milliseconds> timeout) override
        {
            return monitor_->WaitNoticeFor(timeout);
        }
        void Wake() override { monitor_->Wake(); }
        std::shared_ptr<QueuedHotPlugMonitor> monitor_;
    };

    std::mutex mutex_;
    std::vector<std::weak_ptr<QueuedHotPlugMonitor>> monitors_;
};

} // namespace tavik
