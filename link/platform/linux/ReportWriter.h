#pragma once
// Writes output reports on a thread of its own. A hidraw write() can block in the
// kernel for the USB timeout (seconds) although poll() calls the node writable,
// so the caller hands the report over and waits only as long as its own bound:
// a stuck write never holds the reader up for longer than that.

#include "link/platform/linux/HidrawNodeAccess.h"
#include "link/platform/linux/IoWaiter.h"
#include "link/platform/linux/UniqueFd.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tavik {

class ReportWriter {
public:
    // `nodes` makes the write call; null writes the descriptor directly.
    ReportWriter(int fd, std::shared_ptr<HidrawNodeAccess> nodes);
    // Waits for a write in progress: the kernel ends even a stuck one with its timeout.
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Writes one report, waiting through `waiter` until the deadline. When the
    // bound runs out (or the wait is cancelled) while an earlier or this write is
    // still in the kernel, the report is left to complete or fail on its own and
    // the next write waits for it within its own bound.
    IoStatus Write(std::span<const std::uint8_t> report, IoWaiter& waiter, IoWaiter::Clock::time_point deadline);

private:
    struct Job {
        std::vector<std::uint8_t> report;
        bool done = false;
        IoStatus result = IoStatus::Failed;
    };

    void Run();
    IoStatus Perform(const std::vector<std::uint8_t>& report);
    void SetIdle(bool idle); // under mutex_

    int fd_;
    std::shared_ptr<HidrawNodeAccess> nodes_;
    UniqueFd idle_; // readable while no write is in progress
    UniqueFd stop_; // readable once the writer is to end
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Job> next_; // handed over, not yet taken
    bool busy_ = false; // a job is handed over or in progress
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavik
