#pragma once
// The link lock (TabletLink::GetLinkLock). It guards the event queue between
// the reader and the dispatcher, and nothing else; while it is held only the
// queue's data-ready signal is touched, never I/O, a listener or another lock
// of the link. The other locks and their order are listed in
// link/session/TabletLink.h.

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
