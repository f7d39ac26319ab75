#pragma once
// A list of observers that each see every notice: added and removed from any
// thread, called without the list's mutex held, so an observer may add or remove
// observers (its change counts from the next notice). Unlike data listeners an
// observer cannot stop a notice.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tavik {

template <class Notice> class ObserverList {
public:
    using Observer = std::function<void(const Notice&)>;

    // Returns a token for Remove; an empty observer is not kept.
    int Add(Observer observer)
    {
        std::lock_guard lock(mutex_);
        const int token = nextToken_++;
        if (observer) {
            byToken_.emplace(token, std::make_shared<const Observer>(std::move(observer)));
            Publish();
        }
        return token;
    }

    void Remove(int token)
    {
        std::lock_guard lock(mutex_);
        if (byToken_.erase(token) > 0)
            Publish();
    }

    // Calls every observer, in the order they were added.
    void Notify(const Notice& notice) const
    {
        Snapshot observers;
        {
            std::lock_guard lock(mutex_);
            observers = snapshot_;
        }
        for (const auto& observer : *observers)
            (*observer)(notice);
    }

    bool Empty() const
    {
        std::lock_guard lock(mutex_);
        return byToken_.empty();
    }

private:
    using Snapshot = std::shared_ptr<const std::vector<std::shared_ptr<const Observer>>>;

    // Notify copies a pointer to the list as it stands, so changes build a new one.
    void Publish()
    {
        auto next = std::make_shared<std::vector<std::shared_ptr<const Observer>>>();
        for (const auto& [token, observer] : byToken_)
            next->push_back(observer);
        snapshot_ = std::move(next);
    }

    mutable std::mutex mutex_;
    int nextToken_ = 1;
    std::map<int, std::shared_ptr<const Observer>> byToken_;
    Snapshot snapshot_ = std::make_shared<const std::vector<std::shared_ptr<const Observer>>>();
};

} // namespace tavik
