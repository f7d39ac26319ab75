#pragma once
// Writes unit records on a thread of its own, one after another in the order they
// were handed in, so a slow or unreachable database never holds up the window.
// Each outcome is handed to a callback on that thread.

#include "qc/RecordKeeper.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavik {

class RecordWriter {
public:
    using Done = std::function<void(const UnitRecord& record, const SaveOutcome& outcome)>;

    RecordWriter(std::string url, std::string pendingPath, Done done);
    // Writes (or keeps locally) every record handed in before returning.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void Submit(UnitRecord record);

private:
    void Run();

    RecordKeeper keeper_; // the writer thread's only
    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<UnitRecord> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavik
