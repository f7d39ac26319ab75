/*
 * Hands each report to a single worker thread while the caller waits with its own deadline. Write
 * puts a Job in next_ and wakes Run, which takes it, writes it without holding mutex_ and then
 * publishes the result. busy_ admits one job at a time, and the idle_ eventfd mirrors it so that
 * callers can wait through an IoWaiter. A caller that gives up leaves the job to the worker, which
 * holds its own reference.
 */
#include "link/platform/linux/ReportWriter.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>

namespace tavik {

namespace {

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

} // namespace

ReportWriter::ReportWriter(int fd, std::shared_ptr<HidrawNodeAccess> nodes)
    : fd_(fd)
    , nodes_(std::move(nodes))
    , idle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    std::lock_guard lock(mutex_);
    SetIdle(true);
}

ReportWriter::~ReportWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Both wake-ups are needed: stop_ ends a poll in Perform, wake_ ends the wait in Run.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(stop_.Get(), &one, sizeof one);
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ReportWriter::SetIdle(bool idle)
{
    // Reading resets the eventfd's counter to zero, which makes it unreadable again. It is
    // non-blocking, so neither call can stall while mutex_ is held.
    std::uint64_t count = 1;
    if (idle) [[maybe_unused]]
        const auto n = ::write(idle_.Get(), &count, sizeof count);
    else [[maybe_unused]]
        const auto n = ::read(idle_.Get(), &count, sizeof count);
}

IoStatus ReportWriter::Write(
    std::span<const std::uint8_t> report, IoWaiter& waiter, IoWaiter::Clock::time_point deadline)
{
    if (!idle_.Valid() || !stop_.Valid())
        return IoStatus::Failed;
    auto job = std::make_shared<Job>();
    job->report.assign(report.begin(), report.end());
    bool handedOver = false;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Checked apart from busy_, because another caller's job may already occupy the writer
            // when this one wakes.
            if (handedOver && job->done)
                return job->result;
            if (!handedOver && !busy_) {
                next_ = job;
                busy_ = true;
                handedOver = true;
                SetIdle(false);
                // The thread starts with the first report and blocks on mutex_ until this scope
                // ends.
                if (!thread_.joinable())
                    thread_ = std::thread([this] { Run(); });
                wake_.notify_one();
                continue;
            }
        }
        // The idle eventfd stays readable until the next hand-over, so any
        // number of callers can wait on it.
        short revents = 0;
        // Ready means only that the writer was idle; another caller may take the slot first, so
        // the loop checks again.
        const auto waited = waiter.Wait(idle_.Get(), POLLIN, deadline, revents);
        if (waited == IoWaiter::Result::TimedOut)
            return IoStatus::TimedOut;
        if (waited != IoWaiter::Result::Ready)
            return waited == IoWaiter::Result::Cancelled ? IoStatus::Cancelled : IoStatus::Failed;
    }
}

void ReportWriter::Run()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || next_; });
            if (stopping_)
                return;
            // The move empties next_, which the wait condition relies on.
            job = std::move(next_);
        }
        const IoStatus result = Perform(job->report);
        std::lock_guard lock(mutex_);
        job->result = result;
        job->done = true;
        busy_ = false;
        SetIdle(true);
    }
}

IoStatus ReportWriter::Perform(const std::vector<std::uint8_t>& report)
{
    for (;;) {
        // A socket or a full queue can make the descriptor unwritable for a while;
        // the stop eventfd ends that wait.
        pollfd fds[2] = { { fd_, POLLOUT, 0 }, { stop_.Get(), POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return IoStatus::Failed;
        }
        // Tested before writing, so a job still waiting at shutdown is dropped.
        if (fds[1].revents & POLLIN)
            return IoStatus::Cancelled;
        if (fds[0].revents & kGone)
            return IoStatus::Failed;
        const long n
            = nodes_ ? nodes_->WriteReport(fd_, report) : static_cast<long>(::write(fd_, report.data(), report.size()));
        if (n == static_cast<long>(report.size()))
            return IoStatus::Ok;
        // Both errors go back to poll; a partial write counts as a failure.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return IoStatus::Failed;
    }
}

} // namespace tavik
