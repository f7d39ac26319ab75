/*
 * A ring buffer in which head_ and count_ locate the waiting events; the signal changes under the
 * same lock as the count, so the two agree whenever the lock is free.
 */
#include "link/core/TabletEventQueue.h"

namespace tavik {

void TabletEventQueue::Push(const TabletEvent& event, std::int64_t stampUs)
{
    LockGuard guard(lock_);
    if (count_ >= kCapacity) {
        head_ = (head_ + 1) % kCapacity;
        --count_;
        ++dropped_;
    }
    // With head_ 250 and count_ 10 the slot is 260 % 256 = 4.
    ring_[(head_ + count_) % kCapacity] = StampedEvent { event, stampUs };
    ++count_;
    signal_.Set();
}

TabletEvent TabletEventQueue::Pop()
{
    return PopStamped().event;
}

StampedEvent TabletEventQueue::PopStamped()
{
    LockGuard guard(lock_);
    if (count_ == 0)
        return {};
    StampedEvent event = ring_[head_];
    head_ = (head_ + 1) % kCapacity;
    // Resetting after the lock was released could erase the signal of a Push that came in between.
    if (--count_ == 0)
        signal_.Reset();
    return event;
}

void TabletEventQueue::Clear()
{
    LockGuard guard(lock_);
    // Events still waiting count as discarded, not dropped; both totals survive a Clear.
    discarded_ += count_;
    head_ = 0;
    count_ = 0;
    signal_.Reset();
}

std::size_t TabletEventQueue::Size() const
{
    LockGuard guard(lock_);
    return count_;
}

std::uint64_t TabletEventQueue::DroppedCount() const
{
    LockGuard guard(lock_);
    return dropped_;
}

std::uint64_t TabletEventQueue::DiscardedCount() const
{
    LockGuard guard(lock_);
    return discarded_;
}

void TabletEventQueue::NoteDiscarded()
{
    LockGuard guard(lock_);
    ++discarded_;
}

} // namespace tavik
