#pragma once
// Bounded waits on a file descriptor that another thread can cut short: CancelIo
// ends the waits pending at that moment, Interrupt ends every wait from now on.
// An eventfd wakes poll() at once, so a stop never waits out a read bound.

#include "link/platform/linux/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace tavik {

class IoWaiter {
public:
    using Clock = std::chrono::steady_clock;
    enum class Result { Ready, TimedOut, Cancelled, Failed };

    IoWaiter();
    bool Valid() const { return wake_.Valid(); }

    // Waits until `fd` shows one of `events` (revents receives what it showed,
    // hang-up and error included), the deadline passes, or the wait is cancelled.
    Result Wait(int fd, short events, Clock::time_point deadline, short& revents);

    // Whether a wait started now would be cancelled at once.
    bool Interrupted() const;

    void CancelPending();
    void Interrupt();

private:
    void Arm(); // under mutex_
    void Disarm(); // under mutex_

    UniqueFd wake_;
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0; // bumped by every CancelPending that found waiters
    int pending_ = 0; // waits in progress
    int targeted_ = 0; // of those, the ones a cancel has ended
    bool armed_ = false; // the eventfd is readable
    bool interrupted_ = false;
};

} // namespace tavik
