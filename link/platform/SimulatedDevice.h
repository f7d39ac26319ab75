#pragma once
// What every in-process device (the simulated tablet and keypad, the in-memory
// fake) shares with its open handles: one lock and wake-up, the plug state with
// its generations (a handle opened before an unplug stays dead, also after the
// device is plugged in again), a cancel generation that ends every transfer in
// progress, and each handle's interrupt. A device derives from it and builds its
// reads and writes on these; the ...Locked members expect mutex_ held. Its open
// handles derive from SimulatedDeviceHandle.

#include "link/platform/HidPlatform.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace tavik {

class SimulatedDevice {
public:
    // One open handle's view of the device; guarded by the device's lock.
    struct Handle {
        std::uint64_t plugGeneration = 0;
        bool interrupted = false;
    };

    // A handle of the device as it is plugged in now.
    Handle NewHandle() const
    {
        std::lock_guard lock(mutex_);
        return { plugGeneration_, false };
    }

    // Ends every transfer in progress on every handle with Cancelled.
    void CancelIo()
    {
        {
            std::lock_guard lock(mutex_);
            CancelLocked();
        }
        changed_.notify_all();
    }

    // Ends the handle's transfer in progress and every later one with Cancelled.
    void Interrupt(Handle& handle)
    {
        {
            std::lock_guard lock(mutex_);
            handle.interrupted = true;
        }
        changed_.notify_all();
    }

protected:
    SimulatedDevice() = default;
    ~SimulatedDevice() = default;

    // Whether the plug state changed; a change makes every handle open now dead.
    // The caller resets its own state with it and wakes the waiters.
    bool SetPluggedLocked(bool plugged)
    {
        if (plugged_ == plugged)
            return false;
        plugged_ = plugged;
        ++plugGeneration_;
        return true;
    }

    bool ConnectedLocked(const Handle& handle) const { return plugged_ && handle.plugGeneration == plugGeneration_; }

    std::uint64_t CancelGenerationLocked() const { return cancelGeneration_; }
    void CancelLocked() { ++cancelGeneration_; } // the caller wakes the waiters

    // How a transfer begun at cancel generation `since` has ended: Cancelled
    // (interrupted, or cancelled since), Failed (the device went away); nothing
    // while it may go on.
    std::optional<IoStatus> EndedLocked(const Handle& handle, std::uint64_t since) const
    {
        if (handle.interrupted || cancelGeneration_ != since)
            return IoStatus::Cancelled;
        if (!ConnectedLocked(handle))
            return IoStatus::Failed;
        return std::nullopt;
    }

    // A delivered input report: cut or zero-padded to the caller's buffer, whose
    // whole length counts as read.
    static ReadResult DeliverReport(std::span<const std::uint8_t> report, std::span<std::uint8_t> buffer)
    {
        const std::size_t n = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), n, buffer.begin());
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), std::uint8_t { 0 });
        return { IoStatus::Ok, buffer.size() };
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

private:
    bool plugged_ = true;
    std::uint64_t plugGeneration_ = 1;
    std::uint64_t cancelGeneration_ = 0;
};

} // namespace tavik
