#pragma once
// The two listener registries: decoded events and tablet presence changes.

#include "link/core/TabletEvent.h"

#include <cstdint>
#include <functional>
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

template <typename Listener> struct ListenerArgument;
template <typename Argument> struct ListenerArgument<std::int32_t (*)(Argument)> {
    using Type = Argument;
};

// Listeners offered events in ascending key order. A plain listener's key is
// its own address. A bound listener (a callable that reaches an object, such
// as a window) comes with a key of its registrant's choosing: by convention
// the address of the object it holds, which no function shares.
//
// Registration may happen while another thread walks the registry: a walker
// takes an immutable snapshot, and every change publishes a new one, so a walk
// never sees a half-changed map and never holds a lock across a call. A bound
// listener lives as long as the last snapshot that holds it.
template <typename Listener> class ListenerRegistry {
public:
    using Argument = typename ListenerArgument<Listener>::Type;
    using Call = std::function<std::int32_t(Argument)>;
    using Snapshot = std::shared_ptr<const std::vector<Listener>>;
    using CallSnapshot = std::shared_ptr<const std::vector<Call>>;

    // A listener already present is kept once; a null listener is ignored.
    void Register(Listener listener)
    {
        if (!listener)
            return;
        Add(reinterpret_cast<std::uintptr_t>(listener), { listener, Call(listener) });
    }

    // The same for a bound listener: a key already present keeps its listener.
    void Register(std::uintptr_t key, Call call)
    {
        if (!call)
            return;
        Add(key, { nullptr, std::move(call) });
    }

    void Unregister(std::uintptr_t key)
    {
        std::lock_guard lock(mutex_);
        if (byKey_.erase(key) != 0)
            Publish();
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        byKey_.clear();
        Publish();
    }

    // Every listener, plain and bound, in key order as they stand now: what a
    // walk offers an event to.
    CallSnapshot Calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // The plain listeners in key order (a bound listener has no address to show).
    Snapshot Listeners() const
    {
        std::lock_guard lock(mutex_);
        return plain_;
    }

    bool Empty() const { return Calls()->empty(); }

private:
    struct Entry {
        Listener plain; // null for a bound listener
        Call call;
    };

    void Add(std::uintptr_t key, Entry entry)
    {
        std::lock_guard lock(mutex_);
        if (byKey_.emplace(key, std::move(entry)).second)
            Publish();
    }

    void Publish()
    {
        auto calls = std::make_shared<std::vector<Call>>();
        auto plain = std::make_shared<std::vector<Listener>>();
        calls->reserve(byKey_.size());
        for (const auto& [key, entry] : byKey_) {
            calls->push_back(entry.call);
            if (entry.plain)
                plain->push_back(entry.plain);
        }
        calls_ = std::move(calls);
        plain_ = std::move(plain);
    }

    mutable std::mutex mutex_;
    std::map<std::uintptr_t, Entry> byKey_;
    CallSnapshot calls_ = std::make_shared<const std::vector<Call>>();
    Snapshot plain_ = std::make_shared<const std::vector<Listener>>();
};

using DataListenerRegistry = ListenerRegistry<DataListener>;
using ConnectionListenerRegistry = ListenerRegistry<ConnectionListener>;

} // namespace tavik
