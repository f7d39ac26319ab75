/*
 * Each wait notes the cancel generation as it starts, then polls the caller's descriptor together
 * with one eventfd shared by all waits. CancelPending advances the generation and makes the
 * eventfd readable, and a woken wait compares numbers to tell whether the cancel was meant for it.
 * The last cancelled wait to leave drains the eventfd; after Interrupt it stays readable for good.
 * The mutex guards this state and is released during poll().
 */
#include "link/platform/linux/IoWaiter.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <thread>

namespace tavik {

IoWaiter::IoWaiter()
    : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

IoWaiter::Result IoWaiter::Wait(int fd, short events, Clock::time_point deadline, short& revents)
{
    revents = 0;
    std::uint64_t mine = 0;
    {
        std::lock_guard lock(mutex_);
        if (interrupted_)
            return Result::Cancelled;
        mine = generation_;
        ++pending_;
    }

    Result result = Result::Failed;
    for (;;) {
        // Rounded up so that a last 0.4 ms polls for 1 ms instead of spinning with 0. The cap is
        // harmless because the loop works out the remaining time again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = { { fd, events, 0 }, { wake_.Get(), POLLIN, 0 } };
        const int n = ::poll(fds, 2, left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0);
        if (n < 0 && errno == EINTR)
            continue;

        std::unique_lock lock(mutex_);
        // Tested before readiness, so a cancel wins over data that arrived together with it.
        if (interrupted_ || generation_ != mine) {
            result = Result::Cancelled;
            break;
        }
        if (n < 0) {
            result = Result::Failed;
            break;
        }
        if (fds[0].revents != 0) {
            revents = fds[0].revents;
            result = Result::Ready;
            break;
        }
        if (Clock::now() >= deadline) {
            result = Result::TimedOut;
            break;
        }
        // Woken by a cancel meant for waits older than this one: let those
        // leave (the last of them disarms the eventfd), then wait again.
        lock.unlock();
        std::this_thread::yield();
    }

    std::lock_guard lock(mutex_);
    --pending_;
    // Tests the generation, not the result: a cancel that slips in between the loop and this lock
    // has counted this wait too.
    if (generation_ != mine && targeted_ > 0)
        --targeted_;
    if (armed_ && targeted_ == 0 && !interrupted_)
        Disarm();
    return result;
}

bool IoWaiter::Interrupted() const
{
    std::lock_guard lock(mutex_);
    return interrupted_;
}

void IoWaiter::CancelPending()
{
    std::lock_guard lock(mutex_);
    if (pending_ == 0)
        return; // nothing pending: a later wait must not see this cancel
    ++generation_;
    // Assigned, not added: pending_ still includes waits that an earlier cancel ended but that
    // have not left yet.
    targeted_ = pending_;
    Arm();
}

void IoWaiter::Interrupt()
{
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    Arm();
}

void IoWaiter::Arm()
{
    if (armed_)
        return;
    const std::uint64_t one = 1;
    armed_ = ::write(wake_.Get(), &one, sizeof one) == sizeof one;
}

void IoWaiter::Disarm()
{
    std::uint64_t count = 0;
    while (::read(wake_.Get(), &count, sizeof count) == sizeof count) { }
    armed_ = false;
}

} // namespace tavik
