#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"
#include "qc/RecordsUrl.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace tavik {
namespace {

using test::SampleRecord;
using test::Stored;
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
    // The queued attempt counts although the database cannot be read.
    int prior = -1;
    std::string error;
    EXPECT_FALSE(keeper.PriorAttempts("SN-1", prior, error));
    EXPECT_EQ(prior, 1);

    // The folder comes back: the next verdict writes the waiting ones first, in order.
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    out = keeper.Save(SampleRecord("SN-1"));
    EXPECT_TRUE(out.saved) << out.message;
    EXPECT_EQ(out.pending, 0u);
    EXPECT_EQ(out.sent, 2u);
    EXPECT_EQ(out.attempt, 2); // after the queued first attempt of SN-1
    std::vector<UnitRecord> all;
    ASSERT_TRUE(keeper.List(all, 0, error)) << error;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], Stored(first, 1));
    ASSERT_TRUE(keeper.PriorAttempts("SN-1", prior, error)) << error;
    EXPECT_EQ(prior, 2);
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

TEST(RecordUrls, PasswordsNeverAppearInMessagesOrQueueNames)
{
    EXPECT_EQ(RedactUrl("postgresql://qc:s3cret@db.line/qc"), "postgresql://qc:***@db.line/qc");
    EXPECT_EQ(RedactUrl("postgresql://db/qc?user=qc&password=s3cret&sslmode=require"),
        "postgresql://db/qc?user=qc&password=***&sslmode=require");
    EXPECT_EQ(RedactUrl("postgresql://qc@db/qc"), "postgresql://qc@db/qc");
    EXPECT_NE(DefaultPendingPath("postgresql://qc:s3cret@db/qc").find("qc-pending-"), std::string::npos);
    EXPECT_EQ(DefaultPendingPath("postgresql://qc:s3cret@db/qc").find("s3cret"), std::string::npos);
}

// A queue belongs to where its records go: a corrected password (or another spelling of the
// same file) finds the records queued before; another database never does.
TEST(RecordUrls, QueuesAreKeyedByTheTargetWithoutThePassword)
{
    TempDir dir;
    const std::string file = dir / "qc.sqlite";
    const struct {
        std::string a;
        std::string b;
        bool same;
    } cases[] = {
        { "postgresql://qc:wrong@db/qc", "postgresql://qc:right@db/qc", true },
        { "postgresql://qc@db/qc?password=wrong&sslmode=require", "postgres://qc@db/qc", true },
        { "postgresql://qc@db/qc", "postgresql://qc@db/other", false },
        { "postgresql://qc@db/qc", "postgresql://ann@db/qc", false },
        { "postgresql://qc@db:5432/qc", "postgresql://qc@db:5433/qc", false },
        { "postgresql:///qc?host=/run/a", "postgresql:///qc?host=/run/b", false },
        { file, "sqlite:" + file, true },
        { "sqlite://" + file, dir.Path() + "/./sub/../qc.sqlite", true },
        { file, dir / "other.sqlite", false },
    };
    for (const auto& c : cases) {
        if (!test::kBuiltWithPostgres && c.a.rfind("postgres", 0) == 0)
            continue; // such a build refuses the URL before it names a queue
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(DefaultPendingPath(c.a) == DefaultPendingPath(c.b), c.same);
        EXPECT_EQ(RecordsTargetKey(c.a).find("wrong"), std::string::npos) << RecordsTargetKey(c.a);
    }
}

TEST(RecordUrls, OnlyUrlsThatCanNameADatabaseAreAccepted)
{
    TempDir dir;
    const struct {
        std::string url;
        const char* error; // nullptr: accepted
    } cases[] = {
        { "postgresql://qc@db/qc", nullptr },
        { "postgres://qc:pw@db:5433/qc?sslmode=require", nullptr },
        { "postgresql:///qc?host=/run/postgresql", nullptr },
        { dir / "qc.sqlite", nullptr },
        { "sqlite:" + (dir / "qc.sqlite"), nullptr },
        { "sqlite://" + (dir / "qc.sqlite"), nullptr },
        { "qc.sqlite", nullptr }, // in the current folder
#ifdef _WIN32
        { "C:\\tavik-no-such-folder\\line.sqlite", "does not exist" }, // a drive, not a scheme
#else
        { "C:\\qc\\line.sqlite", nullptr }, // a drive, not a scheme
#endif
        { "mysql://x", "unknown kind of records database 'mysql:'" },
        { "http://db/qc", "unknown kind of records database 'http:'" },
        { "postgresql://qc@db/qc?colour=blue", "cannot read the records URL" },
        { "", "no records database given" },
        { "sqlite:", "no records file given" },
        { dir / "missing/qc.sqlite", "does not exist" },
        { "sqlite:" + (dir / "missing/qc.sqlite"), "does not exist" },
        { dir.Path(), "is a folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        if (!test::kBuiltWithPostgres && c.url.rfind("postgres", 0) == 0) {
            // A build without PostgreSQL refuses every PostgreSQL URL, saying why.
            EXPECT_FALSE(CheckRecordsUrl(c.url, error));
            EXPECT_NE(error.find("without libpq"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(CheckRecordsUrl(c.url, error), c.error == nullptr) << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // Checking creates nothing.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(std::filesystem::exists("mysql:"));
}

// Queue lines carry every field; lines written before the newer fields existed still read.
TEST(RecordJson, NewFieldsRoundTripAndOldLinesStillRead)
{
    UnitRecord r = SampleRecord("SN-1");
    r.attempt = 3;
    r.items.push_back({ "corners", ItemStatus::NotReached, "", "" });
    r.items.push_back({ "gaps", ItemStatus::Incomplete, "", "" });
    UnitRecord back;
    ASSERT_TRUE(UnitRecordFromJson(UnitRecordToJson(r), back));
    EXPECT_EQ(back, r);

    const std::string old = R"({"uid":"0a1b","serial":"SN-9","vendorId":"256c","productId":"006d",)"
                            R"("productName":"T","firmware":"1","station":"s","operator":"o","profile":"p",)"
                            R"("startedAt":"a","endedAt":"b","verdict":"fail","note":"",)"
                            R"("items":[{"item":"keys","result":"fail","measured":"","expected":""}]})";
    ASSERT_TRUE(UnitRecordFromJson(old, back));
    EXPECT_EQ(back.serial, "SN-9");
    EXPECT_EQ(back.attempt, 0);
    EXPECT_EQ(back.hostStalls, 0);
    EXPECT_TRUE(back.profileHash.empty());
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_FALSE(UnitRecordFromJson(R"({"uid":"x","attempt":"two"})", back));
}

// A queue an earlier build named by the whole URL joins the queue of its target, so its
// records are written too, and the old file goes.
TEST(RecordQueue, AQueueUnderItsEarlierNameIsTakenOver)
{
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    const std::string url = dir / "qc.sqlite";
    // The earlier name: FNV-1a of the URL.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : url) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/tavik/qc-pending-%016llx.jsonl", static_cast<unsigned long long>(h));
    const std::string legacy = dir.Path() + name;
    std::filesystem::create_directories(dir / "tavik");
    const UnitRecord waiting = SampleRecord("SN-7");
    std::ofstream(legacy) << UnitRecordToJson(waiting) << "\n";
    ASSERT_NE(legacy, DefaultPendingPath(url));

    RecordKeeper keeper(url, DefaultPendingPath(url));
    EXPECT_FALSE(std::filesystem::exists(legacy));
    const SaveOutcome out = keeper.Flush();
    EXPECT_TRUE(out.saved) << out.message;
    EXPECT_EQ(out.sent, 1u);
    std::vector<UnitRecord> all;
    std::string error;
    ASSERT_TRUE(keeper.List(all, 0, error)) << error;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], Stored(waiting, 1));
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace tavik
