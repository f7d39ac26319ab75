/*
 * Implements the event as a flag under a mutex, with a condition variable to wake waiters.
 */
#include "link/core/ManualResetEvent.h"

namespace tavik {

void ManualResetEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::Wait(std::chrono::milliseconds bound, const std::atomic<int>* abort)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, bound, [&] { return set_ || (abort && abort->load() != 0); });
    return set_;
}

void ManualResetEvent::WakeWaiters()
{
    {
        // Taking the lock lets a waiter that has just tested its abort flag begin waiting before
        // the notify, which it would otherwise miss.
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

} // namespace tavik
