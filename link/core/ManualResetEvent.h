#pragma once
// A manual-reset event: once Set it stays signalled until Reset.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavik {

class ManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until the event is set, the bound runs out, or *abort becomes
    // non-zero (checked under the event's mutex, so WakeWaiters after a store to
    // *abort is never missed). Returns whether the event is set.
    bool Wait(std::chrono::milliseconds bound, const std::atomic<int>* abort = nullptr);

    // Wakes every waiter so it re-checks its abort flag; the state is unchanged.
    void WakeWaiters();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// The signal that tells the dispatcher events are waiting in the queue.
using DataReadySignal = ManualResetEvent;

} // namespace tavik
