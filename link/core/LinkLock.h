#pragma once
// The link's one lock. It guards the event queue and the pen-to-cursor switch,
// and is never held across I/O or a listener call.

#include <mutex>

namespace tavik {

class ILock {
public:
    virtual ~ILock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class csLock final : public ILock {
public:
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Scoped Lock/Unlock of an ILock.
class LockGuard {
public:
    explicit LockGuard(ILock& lock)
        : lock_(lock)
    {
        lock_.Lock();
    }
    ~LockGuard() { lock_.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    ILock& lock_;
};

} // namespace tavik
