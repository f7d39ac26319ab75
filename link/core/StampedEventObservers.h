#pragma once
// Observers of every dequeued event with its read stamp (timing statistics and
// similar). Unlike data listeners they cannot stop an event: each one sees all.

#include "link/core/StampedEvent.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tavik {

class StampedEventObservers {
public:
    using Observer = std::function<void(const StampedEvent&)>;

    // Returns a token for Remove. Observers run on the dispatcher thread.
    int Add(Observer observer);
    void Remove(int token);
    // Calls every observer without holding the registry's mutex.
    void Notify(const StampedEvent& event) const;
    bool Empty() const;

private:
    using Snapshot = std::shared_ptr<const std::vector<std::shared_ptr<const Observer>>>;
    void Publish();

    mutable std::mutex mutex_;
    int nextToken_ = 1;
    std::map<int, std::shared_ptr<const Observer>> byToken_;
    Snapshot snapshot_ = std::make_shared<const std::vector<std::shared_ptr<const Observer>>>();
};

} // namespace tavik
