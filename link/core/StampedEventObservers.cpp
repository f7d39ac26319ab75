/*
 * Keeps observers by token and publishes a new list whenever one is added or removed, so Notify
 * holds the mutex only to copy a pointer and an observer may itself call Add or Remove.
 */
#include "link/core/StampedEventObservers.h"

namespace tavik {

int StampedEventObservers::Add(Observer observer)
{
    std::lock_guard lock(mutex_);
    const int token = nextToken_++;
    if (observer) {
        byToken_.emplace(token, std::make_shared<const Observer>(std::move(observer)));
        Publish();
    }
    // An empty observer uses up a token but is not stored, so removing that token changes nothing.
    return token;
}

void StampedEventObservers::Remove(int token)
{
    std::lock_guard lock(mutex_);
    if (byToken_.erase(token) > 0)
        Publish();
}

void StampedEventObservers::Notify(const StampedEvent& event) const
{
    Snapshot observers;
    {
        std::lock_guard lock(mutex_);
        // An observer removed after this copy can still receive this event.
        observers = snapshot_;
    }
    for (const auto& observer : *observers)
        (*observer)(event);
}

bool StampedEventObservers::Empty() const
{
    std::lock_guard lock(mutex_);
    return byToken_.empty();
}

void StampedEventObservers::Publish()
{
    auto next = std::make_shared<std::vector<std::shared_ptr<const Observer>>>();
    for (const auto& [token, observer] : byToken_)
        next->push_back(observer);
    snapshot_ = std::move(next);
}

} // namespace tavik
