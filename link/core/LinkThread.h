#pragma once
// A link worker thread with a cooperative, bounded stop. A thread that does not
// end within its bound is detached rather than killed; its body owns (through
// shared pointers) everything it may still touch, so nothing it uses is freed
// under it.

#include "link/core/ReaderLoop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tavik {

// The block a link thread and its stopper share: the stop flag (with a wake for
// the thread's own waits) and a signal that the body has returned.
struct ThreadControl {
    ReaderControl stop;
    ManualResetEvent finished;

    bool StopRequested() const { return stop.stopFlag.load() != 0; }
};

class LinkThread {
public:
    LinkThread() = default;
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;
    ~LinkThread();

    // Whether a thread is recorded (running, or ended but not yet collected).
    bool Recorded() const { return thread_.joinable(); }

    // Starts `body` on a new thread with a fresh control block.
    void Start(std::function<void(ThreadControl&)> body);

    // Sets the stop flag, calls `interrupt` to end blocking calls early, and
    // waits up to `bound` for the body to return. Returns true when the thread
    // ended and was joined; false when it overran and was detached.
    bool Stop(std::chrono::milliseconds bound, const std::function<void()>& interrupt = {});

private:
    std::shared_ptr<ThreadControl> control_;
    std::thread thread_;
};

} // namespace tavik
