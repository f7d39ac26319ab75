#pragma once
// The way a bound link listener reaches its receiver (the main window, the
// connection controller). The link's registry shares ownership of the target,
// not of the receiver: a link thread that still holds an old snapshot of the
// listeners, or that overran its stop bound, finds the target detached instead
// of a receiver that is gone. Detach waits for a call in progress, so once it
// returns no link thread is inside the receiver or will enter it.

#include <cstdint>
#include <mutex>

namespace tavik {

template <typename Receiver> class ListenerTarget {
public:
    explicit ListenerTarget(Receiver& receiver)
        : receiver_(&receiver)
    {
    }

    // The key the listener is registered under: the target's own address.
    std::uintptr_t Key() const { return reinterpret_cast<std::uintptr_t>(this); }

    // handler(receiver) while attached; 0 (offer the event to no other
    // listener) once detached. Calls from different threads take turns.
    template <typename Handler> std::int32_t Call(Handler&& handler)
    {
        std::lock_guard lock(mutex_);
        return receiver_ != nullptr ? handler(*receiver_) : 0;
    }

    void Detach()
    {
        std::lock_guard lock(mutex_);
        receiver_ = nullptr;
    }

private:
    std::mutex mutex_;
    Receiver* receiver_;
};

} // namespace tavik
