/*
 * Runs a body on a thread that shares a control block with its owner, through which Stop raises
 * the flag and waits for the finished signal.
 */
#include "link/core/LinkThread.h"

namespace tavik {

LinkThread::~LinkThread()
{
    Stop(std::chrono::milliseconds(500));
}

void LinkThread::Start(std::function<void(ThreadControl&)> body)
{
    control_ = std::make_shared<ThreadControl>();
    // Assigning over a joinable std::thread terminates the program, so an earlier thread must be
    // stopped first.
    thread_ = std::thread([control = control_, body = std::move(body)] {
        body(*control);
        control->finished.Set();
    });
}

bool LinkThread::Stop(std::chrono::milliseconds bound, const std::function<void()>& interrupt)
{
    if (!thread_.joinable())
        return true;
    control_->stop.RequestStop();
    if (interrupt)
        interrupt();
    bool ended = false;
    // A thread cannot wait for itself (a listener stopping its own session).
    if (thread_.get_id() != std::this_thread::get_id())
        ended = control_->finished.Wait(bound);
    if (ended)
        thread_.join();
    else
        thread_.detach();
    // A detached thread still holds its own reference to the block.
    control_.reset();
    return ended;
}

} // namespace tavik
