#pragma once
// Reports a simulated device sent that no read has taken yet, oldest first, kept
// as hidraw keeps them for each open file: at most a fixed number (hidraw's 64);
// a report that falls due while they are full is lost, the waiting ones stay.
// Entries are reused, so a steady stream does not allocate once they are made.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik {

inline constexpr std::size_t kHidrawPendingReports = 64;

template <class Payload> class SimPendingReports {
public:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Clock::time_point due; // when the device sent it
        Payload payload;
    };

    explicit SimPendingReports(std::size_t capacity = kHidrawPendingReports)
        : capacity_(std::max<std::size_t>(capacity, 1))
    {
    }

    // Where the caller puts a report sent at `due`; null when the list is full,
    // and the report counts as lost.
    Payload* Add(Clock::time_point due)
    {
        if (size_ == capacity_) {
            ++lost_;
            return nullptr;
        }
        if (size_ == entries_.size()) {
            // Grows up to the capacity: straighten the ring, then append.
            std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_), entries_.end());
            head_ = 0;
            entries_.emplace_back();
        }
        Entry& e = entries_[(head_ + size_) % entries_.size()];
        ++size_;
        e.due = due;
        return &e.payload;
    }

    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    const Entry& Front() const { return entries_[head_]; }
    void Pop()
    {
        head_ = (head_ + 1) % entries_.size();
        --size_;
    }
    void Clear()
    {
        head_ = 0;
        size_ = 0;
    }
    std::uint64_t Lost() const { return lost_; }

private:
    std::size_t capacity_;
    std::vector<Entry> entries_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::uint64_t lost_ = 0;
};

} // namespace tavik
