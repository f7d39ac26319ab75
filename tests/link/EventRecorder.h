/*
 * Collects tablet events and connection codes that arrive on other threads, so that a test can
 * wait for them and then inspect them. RecordEvent and RecordConnection are the functions to
 * register; both write to the single shared instance. One mutex guards both lists, and each
 * addition wakes the waiting tests, which check their own count again.
 */
#pragma once
// Listeners are plain functions, so what they see is collected in one recorder
// per test program; each test resets it first.

#include "link/core/ListenerRegistry.h"
#include "link/core/TabletEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tavik::test {

class EventRecorder {
public:
    static EventRecorder& Instance()
    {
        static EventRecorder recorder;
        return recorder;
    }

    void Reset()
    {
        std::lock_guard lock(mutex_);
        events_.clear();
        connections_.clear();
    }

    void Add(const TabletEvent& e)
    {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(e);
        }
        changed_.notify_all();
    }

    void AddConnection(std::int32_t code)
    {
        {
            std::lock_guard lock(mutex_);
            connections_.push_back(code);
        }
        changed_.notify_all();
    }

    // Returns a copy made under the lock, so the caller can go through it while more events
    // arrive.
    std::vector<TabletEvent> Events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::vector<std::int32_t> Connections() const
    {
        std::lock_guard lock(mutex_);
        return connections_;
    }

    // Entries recorded before the call count too. Returns false if the bound passes with fewer
    // than count.
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return events_.size() >= count; });
    }

    bool WaitForConnections(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return connections_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<TabletEvent> events_;
    std::vector<std::int32_t> connections_;
};

inline std::int32_t RecordEvent(TabletEvent e)
{
    EventRecorder::Instance().Add(e);
    // Zero ends the dispatcher's walk, so listeners sorted after this one do not get the event.
    return 0;
}

inline std::int32_t RecordConnection(ConnectionRecord r)
{
    EventRecorder::Instance().AddConnection(r.change);
    return 1;
}

} // namespace tavik::test
