#include "qcui/RecordWriter.h"

namespace tavik {

RecordWriter::RecordWriter(std::string url, std::string pendingPath, Done done)
    : keeper_(std::move(url), std::move(pendingPath))
    , done_(std::move(done))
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
    for (;;) {
        UnitRecord record;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            record = std::move(waiting_.front());
            waiting_.pop_front();
        }
        const SaveOutcome outcome = keeper_.Save(record);
        if (done_)
            done_(record, outcome);
    }
}

} // namespace tavik
