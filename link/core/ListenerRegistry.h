#pragma once
// The two listener registries: decoded events and tablet presence changes.

#include "link/core/TabletEvent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tavik {

// Connection change codes carried in ConnectionRecord::change.
struct ConnectionRecord {
    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
    std::int32_t change = 0; // 1 = a matching tablet interface arrived, 0 = removed
};

// A listener returns non-zero to offer the event to the next listener too.
using DataListener = std::int32_t (*)(TabletEvent event);
using ConnectionListener = std::int32_t (*)(ConnectionRecord record);

// Listeners keyed by their own address and offered events in ascending key
// order. Registration may happen while another thread walks the registry: a
// walker takes an immutable snapshot, and every change publishes a new one, so
// a walk never sees a half-changed map and never holds a lock across a call.
template <typename Listener> class ListenerRegistry {
public:
    using Snapshot = std::shared_ptr<const std::vector<Listener>>;

    // A listener already present is kept once; a null listener is ignored.
    void Register(Listener listener)
    {
        if (!listener)
            return;
        std::lock_guard lock(mutex_);
        if (!byKey_.emplace(reinterpret_cast<std::uintptr_t>(listener), listener).second)
            return;
        Publish();
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        byKey_.clear();
        Publish();
    }

    // The listeners in key order as they stand now.
    Snapshot Listeners() const
    {
        std::lock_guard lock(mutex_);
        return snapshot_;
    }

    bool Empty() const { return Listeners()->empty(); }

private:
    void Publish()
    {
        auto next = std::make_shared<std::vector<Listener>>();
        next->reserve(byKey_.size());
        for (const auto& [key, listener] : byKey_)
            next->push_back(listener);
        snapshot_ = std::move(next);
    }

    mutable std::mutex mutex_;
    std::map<std::uintptr_t, Listener> byKey_;
    Snapshot snapshot_ = std::make_shared<const std::vector<Listener>>();
};

using DataListenerRegistry = ListenerRegistry<DataListener>;
using ConnectionListenerRegistry = ListenerRegistry<ConnectionListener>;

} // namespace tavik
