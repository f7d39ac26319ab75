#include "RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

namespace tavik {
namespace {

using test::SampleRecord;
using test::TempDir;

TEST(SqliteRecords, CreatedOnFirstUseAndRoundTripNewestFirst)
{
    TempDir dir;
    const std::string url = dir / "nested/data/qc.sqlite";
    std::string error;
    auto store = RecordStore::Open(url, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->SchemaVersion(error), RecordStore::kSchemaVersion);

    const UnitRecord older = SampleRecord("SN-1", "pass", "2026-12-15T10:00:00.000Z");
    const UnitRecord newer = SampleRecord("SN-2", "fail", "2026-12-15T11:00:00.000Z");
    ASSERT_TRUE(store->Save(older, error)) << error;
    ASSERT_TRUE(store->Save(newer, error)) << error;
    ASSERT_TRUE(store->Save(newer, error)) << error; // a retry stores nothing twice

    // Reopened: the schema is not applied again and the records are all there.
    store.reset();
    store = RecordStore::Open("sqlite:" + url, error);
    ASSERT_TRUE(store) << error;
    std::vector<UnitRecord> all;
    ASSERT_TRUE(store->List(all, 0, error)) << error;
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], newer);
    EXPECT_EQ(all[1], older);
    ASSERT_TRUE(store->List(all, 1, error)) << error;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].serial, "SN-2");
}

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

TEST(SqliteRecords, TwoProcessesWritingAtOnceLoseNothing)
{
    TempDir dir;
    const std::string url = dir / "qc.sqlite";
    constexpr int kEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each process opens its own keeper and database, as two stations would.
            RecordKeeper keeper(url, dir / ("pending-" + std::to_string(p)));
            int saved = 0;
            for (int i = 0; i < kEach; ++i)
                saved += keeper.Save(SampleRecord("P" + std::to_string(p) + "-" + std::to_string(i))).saved;
            ::_exit(saved == kEach ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string error;
    auto store = RecordStore::Open(url, error);
    ASSERT_TRUE(store) << error;
    std::vector<UnitRecord> all;
    ASSERT_TRUE(store->List(all, 0, error)) << error;
    std::set<std::string> serials;
    for (const UnitRecord& r : all) {
        serials.insert(r.serial);
        EXPECT_EQ(r.items.size(), 2u) << r.serial;
    }
    EXPECT_EQ(serials.size(), 2u * kEach);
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
