// The record writer's thread: records handed in are written in order, and what waits in the
// local queue is retried, later each time, until the database takes it.
#include "qcui/RecordWriter.h"
#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordStore.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace tavik::test {
namespace {

using namespace std::chrono_literals;

// The outcomes the writer hands back on its thread.
class Outcomes {
public:
    RecordWriter::Done Callback()
    {
        return [this](const UnitRecord& record, const SaveOutcome& outcome) {
            std::lock_guard lock(mutex_);
            seen_.emplace_back(record.uid, outcome);
            changed_.notify_all();
        };
    }
    // Waits (bounded generously, never timed) for an outcome that matches.
    template <typename Match> bool WaitFor(Match match)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] {
            for (const auto& [uid, outcome] : seen_) {
                if (match(uid, outcome))
                    return true;
            }
            return false;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, SaveOutcome>> seen_;
};

// The records folder's place is taken by a file while the database is "down".
struct BlockedFolder {
    explicit BlockedFolder(const TempDir& dir)
        : folder(dir / "records")
    {
        Block();
    }
    void Block() { std::ofstream(folder) << "not a folder"; }
    void Unblock()
    {
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
    }
    std::string Url() const { return folder + "/qc.sqlite"; }
    std::string folder;
};

std::size_t StoredCount(const std::string& url)
{
    std::string error;
    auto store = RecordStore::Open(url, error);
    std::vector<UnitRecord> all;
    EXPECT_TRUE(store && store->List(all, 0, error)) << error;
    return all.size();
}

TEST(RecordWriter, RetriesTheQueueUntilTheDatabaseTakesIt)
{
    TempDir dir;
    BlockedFolder records(dir);
    Outcomes outcomes;
    const UnitRecord record = SampleRecord("SN-1");
    {
        RecordWriter writer(records.Url(), dir / "pending.jsonl", outcomes.Callback(), { 10ms, 40ms });
        writer.Submit(record);
        EXPECT_TRUE(outcomes.WaitFor([&](const std::string& uid, const SaveOutcome& o) {
            return uid == record.uid && !o.saved && o.kept && !o.retry;
        }));
        // Tried again while the database is still down: reported, and the record still waits.
        EXPECT_TRUE(outcomes.WaitFor([](const std::string& uid, const SaveOutcome& o) {
            return uid.empty() && o.retry && !o.saved && o.kept && o.pending == 1 && !o.message.empty();
        }));
        records.Unblock();
        EXPECT_TRUE(outcomes.WaitFor([](const std::string& uid, const SaveOutcome& o) {
            return uid.empty() && o.retry && o.saved && o.sent == 1 && o.pending == 0;
        }));
    }
    EXPECT_EQ(StoredCount(records.Url()), 1u);
}

TEST(RecordWriter, SendsWhatWaitedAtStartAndStopsWithoutWaitingOutItsBackOff)
{
    TempDir dir;
    BlockedFolder records(dir);
    const std::string pending = dir / "pending.jsonl";
    ASSERT_TRUE(RecordKeeper(records.Url(), pending).Save(SampleRecord("SN-1")).kept);
    // A line no record can be read from stays in the queue, so something always waits.
    std::ofstream(pending, std::ios::app) << "{\"broken\n";
    records.Unblock();
    Outcomes outcomes;
    {
        // Back-off of an hour: only the first try, at start, can send the waiting record.
        RecordWriter writer(records.Url(), pending, outcomes.Callback(), { 1h, 1h });
        EXPECT_TRUE(outcomes.WaitFor([](const std::string& uid, const SaveOutcome& o) {
            return uid.empty() && o.retry && o.sent == 1 && o.pending == 1
                && o.message.find("cannot be read") != std::string::npos;
        }));
        // The next try is an hour away; the writer must stop at once (a wait would hang here).
    }
    EXPECT_EQ(StoredCount(records.Url()), 1u);
    EXPECT_EQ(RecordKeeper(records.Url(), pending).PendingCount(), 1u);
}

} // namespace
} // namespace tavik::test
