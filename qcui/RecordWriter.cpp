/*
 * Saves unit records on one background thread, which alone touches the keeper. Submit queues a
 * record under the mutex and wakes the thread; Run takes one at a time and saves it with the lock
 * released, so callers never wait for the database. When nothing is handed in, the same loop wakes
 * at retryAt to flush the records kept locally.
 */
#include "qcui/RecordWriter.h"

#include <algorithm>
#include <optional>

namespace tavik {

// The thread is the last member, so everything Run uses is constructed before it starts.
RecordWriter::RecordWriter(std::string url, std::string pendingPath, Done done, RetryDelays delays)
    : keeper_(std::move(url), std::move(pendingPath))
    , done_(std::move(done))
    , delays_(delays)
    , thread_([this] { Run(); })
{
}

RecordWriter::~RecordWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RecordWriter::Submit(UnitRecord record)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(record));
    }
    wake_.notify_one();
}

void RecordWriter::Run()
{
    using Clock = std::chrono::steady_clock;
    // When the queue is to be tried next, while records wait in it.
    bool retrying = keeper_.PendingCount() > 0;
    // Due now, so records left from an earlier run are tried without waiting.
    Clock::time_point retryAt = Clock::now();
    auto delay = delays_.first;
    auto scheduleAfter = [&](const SaveOutcome& outcome, bool failedTry) {
        if (outcome.pending == 0) {
            retrying = false;
            delay = delays_.first;
            return;
        }
        // With the default delays, failed tries wait 2, 4, 8, 16, 32 and then 60 seconds. A
        // successful save that leaves records pending does not move a retry already planned.
        if (failedTry || !retrying) {
            retrying = true;
            retryAt = Clock::now() + delay;
            delay = std::min(delay * 2, delays_.longest);
        }
    };
    for (;;) {
        std::optional<UnitRecord> record;
        {
            std::unique_lock lock(mutex_);
            auto ready = [&] { return stopping_ || !waiting_.empty(); };
            if (retrying)
                wake_.wait_until(lock, retryAt, ready);
            else
                wake_.wait(lock, ready);
            // Records are taken before stopping_ is looked at, so shutdown drains the queue first.
            if (!waiting_.empty()) {
                record = std::move(waiting_.front());
                waiting_.pop_front();
            } else if (stopping_) {
                return;
            }
        }
        if (record) {
            // Save writes what waits in the queue first, so it is a retry as well.
            const SaveOutcome outcome = keeper_.Save(*record);
            scheduleAfter(outcome, !outcome.saved);
            // The callback runs without the lock, so it may call Submit.
            if (done_)
                done_(*record, outcome);
        } else if (retrying && Clock::now() >= retryAt) {
            SaveOutcome outcome = keeper_.Flush();
            outcome.retry = true;
            // Counted as a failed try whenever records remain, even if some were written, so the
            // delay still grows.
            scheduleAfter(outcome, true);
            if (done_)
                done_(UnitRecord {}, outcome);
        }
    }
}

} // namespace tavik
