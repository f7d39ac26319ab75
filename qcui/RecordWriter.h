#pragma once
// Writes unit records on a thread of its own, one after another in the order they
// were handed in, so a slow or unreachable database never holds up the window.
// While records wait in the local queue it retries them, waiting longer after each
// failed try (first, doubled up to longest), until the database takes them.
// Each outcome is handed to a callback on that thread.

#include "qc/RecordKeeper.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavik {

// How long the writer waits before retrying the queue: first, then twice as long after
// each failed try, up to longest.
struct RecordRetryDelays {
    std::chrono::milliseconds first { 2000 };
    std::chrono::milliseconds longest { 60000 };
};

class RecordWriter {
public:
    // For a record handed in: that record and its outcome. For a retry of the queue: an
    // empty record (no uid) and an outcome with retry set, sent the records it wrote and
    // pending those still waiting.
    using Done = std::function<void(const UnitRecord& record, const SaveOutcome& outcome)>;

    using RetryDelays = RecordRetryDelays;

    // Records already waiting in the queue are retried at once.
    RecordWriter(std::string url, std::string pendingPath, Done done, RetryDelays delays = {});
    // Writes (or keeps locally) every record handed in before returning; a retry waiting
    // for its time is dropped at once (the records stay in the queue).
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void Submit(UnitRecord record);

private:
    void Run();

    RecordKeeper keeper_; // the writer thread's only
    Done done_;
    const RetryDelays delays_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<UnitRecord> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavik
