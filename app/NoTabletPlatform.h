#pragma once
// A HID platform with nothing attached: no interfaces, and a hot-plug monitor
// that only ever wakes. Used when no backend is available, so the window still
// starts and shows an empty device display.

#include "link/platform/HidPlatform.h"

#include <condition_variable>
#include <mutex>

namespace tavik {

class NoTabletPlatform final : public HidPlatform {
public:
    std::vector<HidInterfaceInfo> EnumerateInterfaces() override { return {}; }
    std::unique_ptr<HidDevice> Open(const std::string&) override { return nullptr; }
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override { return std::make_unique<Monitor>(); }

private:
    class Monitor final : public HotPlugMonitor {
    public:
        std::optional<HotPlugNotice> WaitNotice() override
        {
            std::unique_lock lock(mutex_);
            woken_.wait(lock, [this] { return wake_; });
            wake_ = false;
            return std::nullopt;
        }
        void Wake() override
        {
            std::lock_guard lock(mutex_);
            wake_ = true;
            woken_.notify_all();
        }

    private:
        std::mutex mutex_;
        std::condition_variable woken_;
        bool wake_ = false;
    };
};

}  // namespace tavik
