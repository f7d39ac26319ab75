#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

namespace tavik {
namespace {

using test::SampleRecord;
using test::TempDir;

TEST(SqliteRecords, ADatabaseFromANewerBuildIsRefused)
{
    TempDir dir;
    const std::string path = dir / "qc.sqlite";
    std::string error;
    ASSERT_TRUE(RecordStore::Open(path, error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(RecordStore::Open(path, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(SqliteRecords, AnUnwritableDatabaseKeepsTheVerdictLocallyUntilItCanBeWritten)
{
    TempDir dir;
    // The records folder's place is taken by a file, so the database cannot be created.
    const std::string blocked = dir / "records";
    std::ofstream(blocked) << "not a folder";
    RecordKeeper keeper(blocked + "/qc.sqlite", dir / "pending.jsonl");

    const UnitRecord first = SampleRecord("SN-1");
    SaveOutcome out = keeper.Save(first);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.pending, 1u);
    EXPECT_NE(out.message.find("kept locally"), std::string::npos) << out.message;
    out = keeper.Save(SampleRecord("SN-2"));
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(keeper.PendingCount(), 2u);

    // The folder comes back: the next verdict writes the waiting ones first, in order.
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    out = keeper.Save(SampleRecord("SN-3"));
    EXPECT_TRUE(out.saved) << out.message;
    EXPECT_EQ(out.pending, 0u);
    std::vector<UnitRecord> all;
    std::string error;
    ASSERT_TRUE(keeper.List(all, 0, error)) << error;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], first);
}

// A second station opens the shared file while the first is still writing it
// in its original journal mode: the open waits for the writer instead of failing.
TEST(SqliteRecords, OpeningWhileAnotherStationWritesWaitsForIt)
{
    TempDir dir;
    const std::string path = dir / "qc.sqlite";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    // Its commit waits for the opener's brief read lock, as a station's does.
    sqlite3_busy_timeout(writer, 10000);
    ASSERT_EQ(sqlite3_exec(
                  writer, "CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    int committed = SQLITE_ERROR;
    std::thread release([writer, &committed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        committed = sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    std::string error;
    const bool opened = RecordStore::Open(path, error) != nullptr;
    release.join();
    sqlite3_close(writer);
    EXPECT_EQ(committed, SQLITE_OK);
    EXPECT_TRUE(opened) << error;
}

TEST(RecordUrls, PasswordsNeverAppearInMessages)
{
    EXPECT_EQ(RedactUrl("postgresql://qc:s3cret@db.line/qc"), "postgresql://qc:***@db.line/qc");
    EXPECT_EQ(RedactUrl("postgresql://db/qc?user=qc&password=s3cret&sslmode=require"),
        "postgresql://db/qc?user=qc&password=***&sslmode=require");
    EXPECT_EQ(RedactUrl("postgresql://qc@db/qc"), "postgresql://qc@db/qc");
    EXPECT_NE(DefaultPendingPath("postgresql://qc:s3cret@db/qc").find("qc-pending-"), std::string::npos);
    EXPECT_EQ(DefaultPendingPath("postgresql://qc:s3cret@db/qc").find("s3cret"), std::string::npos);
}

} // namespace
} // namespace tavik
