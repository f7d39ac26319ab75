#include "tests/qc/PostgresServer.h"
#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"
#include "qctool/QcToolCommands.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace tavik {
namespace {

using test::SampleRecord;
using test::TempDir;

// One server for the suite; each test works in a database of its own.
class PostgresRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<test::PostgresServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server_->Error().empty()) << server_->Error();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(server_->CreateDatabase(name));
        url_ = server_->Url(name);
    }

    static std::unique_ptr<test::PostgresServer> server_;
    std::string url_;
    TempDir dir_;
};

std::unique_ptr<test::PostgresServer> PostgresRecords::server_;

std::vector<UnitRecord> ListAll(const std::string& url)
{
    std::string error;
    auto store = RecordStore::Open(url, error);
    EXPECT_TRUE(store) << error;
    std::vector<UnitRecord> all;
    if (store) {
        EXPECT_TRUE(store->List(all, 0, error)) << error;
    }
    return all;
}

TEST_F(PostgresRecords, AServerThatGoesAwayKeepsVerdictsLocallyUntilItReturns)
{
    RecordKeeper keeper(url_, dir_ / "pending.jsonl");
    SaveOutcome out = keeper.Save(SampleRecord("SN-1"));
    ASSERT_TRUE(out.saved) << out.message;

    ASSERT_TRUE(server_->Stop());
    const UnitRecord during = SampleRecord("SN-2", "fail");
    out = keeper.Save(during);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.pending, 1u);
    EXPECT_NE(out.message.find("PostgreSQL"), std::string::npos) << out.message;
    EXPECT_NE(out.message.find("kept locally"), std::string::npos) << out.message;
    // A fresh connection attempt fails cleanly too, and says where it tried.
    out = keeper.Save(SampleRecord("SN-3"));
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.pending, 2u);
    EXPECT_NE(out.message.find("cannot reach the records database"), std::string::npos) << out.message;

    ASSERT_TRUE(server_->Start());
    out = keeper.Flush();
    EXPECT_TRUE(out.saved) << out.message;
    EXPECT_EQ(out.pending, 0u);
    out = keeper.Save(SampleRecord("SN-4"));
    EXPECT_TRUE(out.saved) << out.message;

    const std::vector<UnitRecord> all = ListAll(url_);
    ASSERT_EQ(all.size(), 4u);
    std::set<std::string> serials;
    for (const UnitRecord& r : all)
        serials.insert(r.serial);
    EXPECT_EQ(serials, (std::set<std::string> { "SN-1", "SN-2", "SN-3", "SN-4" }));
    EXPECT_EQ(keeper.PendingCount(), 0u);
}

// A connection of the test's own, as another client of the server.
class Session {
public:
    explicit Session(const std::string& conninfo)
        : conn_(PQconnectdb(conninfo.c_str()))
    {
    }
    ~Session() { PQfinish(conn_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool Exec(const std::string& sql)
    {
        PGresult* res = PQexec(conn_, sql.c_str());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
        return ok;
    }

private:
    PGconn* conn_;
};

// Another client holds the table: the save gives up after the bound, says it timed out and
// keeps the record, which is written once the table is free.
TEST_F(PostgresRecords, ALockedTableTimesOutAndTheRecordWaits)
{
    RecordKeeper keeper(url_, dir_ / "pending.jsonl");
    ASSERT_TRUE(keeper.Save(SampleRecord("SN-1")).saved);
    {
        Session holder(server_->Conninfo(test_info_->name()));
        ASSERT_TRUE(holder.Exec("BEGIN; LOCK TABLE units IN ACCESS EXCLUSIVE MODE"));
        const SaveOutcome out = keeper.Save(SampleRecord("SN-2"));
        EXPECT_FALSE(out.saved);
        EXPECT_TRUE(out.kept);
        EXPECT_NE(out.message.find("timed out after 10 s"), std::string::npos) << out.message;
    }
    const SaveOutcome out = keeper.Flush();
    EXPECT_TRUE(out.saved) << out.message;
    EXPECT_EQ(out.sent, 1u);
    EXPECT_EQ(ListAll(url_).size(), 2u);
}

// Records kept while the server was away under a URL with a wrong password are written by
// the URL with the right one: the queue belongs to the database, not to the URL's text.
TEST_F(PostgresRecords, RecordsQueuedUnderAWrongPasswordAreSentByTheCorrectedUrl)
{
    ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
    const std::string wrong = "postgresql://tavik:wrong@" + url_.substr(url_.find("@") + 1);
    const std::string right = "postgresql://tavik:right@" + url_.substr(url_.find("@") + 1);
    ASSERT_TRUE(server_->Stop());
    EXPECT_TRUE(RecordKeeper(wrong, DefaultPendingPath(wrong)).Save(SampleRecord("SN-1")).kept);
    ASSERT_TRUE(server_->Start());
    const SaveOutcome out = RecordKeeper(right, DefaultPendingPath(right)).Flush();
    EXPECT_TRUE(out.saved) << out.message;
    EXPECT_EQ(out.sent, 1u);
    EXPECT_EQ(ListAll(url_).size(), 1u);
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(PostgresRecords, QcToolChecksIntoTheServerAndKeepsVerdictsWhileItIsDown)
{
    ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1); // the local queue
    const std::string data = std::string(TAVIK_TEST_DATA) + "/qc/";
    auto tool = [](const std::vector<std::string>& args, std::string& out) {
        std::ostringstream o;
        std::ostringstream e;
        const int status = RunQcTool(args, o, e);
        out = o.str();
        return status;
    };
    std::string out;
    ASSERT_EQ(tool({ "learn", data + "golden.hid" }, out), kQcPass);
    const std::string profile = dir_ / "profile.json";
    std::ofstream(profile) << out;
    // The same model with a ninth express key the unit does not have.
    auto nine = nlohmann::json::parse(out);
    nine["keys"].push_back(9);
    const std::string ninth = dir_ / "nine.json";
    std::ofstream(ninth) << nine.dump();

    ASSERT_EQ(
        tool({ "check", "--profile", profile, data + "good.hid", "--records", url_, "--station", "a" }, out), kQcPass)
        << out;
    EXPECT_EQ(nlohmann::json::parse(out)["saved"], true);
    ASSERT_EQ(
        tool({ "check", "--profile", ninth, data + "good.hid", "--records", url_, "--station", "b" }, out), kQcFail)
        << out;
    EXPECT_EQ(nlohmann::json::parse(out)["failed"], nlohmann::json::array({ "keys" }));

    ASSERT_TRUE(server_->Stop());
    ASSERT_EQ(tool({ "check", "--profile", profile, data + "golden.hid", "--records", url_, "--station", "c" }, out),
        kQcPass);
    EXPECT_EQ(nlohmann::json::parse(out)["saved"], false);
    EXPECT_EQ(tool({ "records", "--records", url_ }, out), kQcRecordsUnavailable);

    ASSERT_TRUE(server_->Start());
    ASSERT_EQ(tool({ "records", "--records", url_ }, out), kQcPass);
    // Both recordings state the same serial: one unit, passed, failed against nine keys, and
    // passed again in the record kept during the outage, stored last.
    EXPECT_NE(out.find("1 units (3 records, 2 retests): 1 passed, 0 failed, 0 incomplete"), std::string::npos) << out;
    EXPECT_NE(out.find("pass  c  -  Tavik Simulated Pen Tablet  attempt 3"), std::string::npos) << out;
    EXPECT_NE(out.find("most frequent failed items: keys (1)"), std::string::npos) << out;
    EXPECT_EQ(ListAll(url_).size(), 3u);
    ::unsetenv("XDG_DATA_HOME");
}

// A database this station may read but not write: check keeps the record and says why;
// records lists what is stored, reports the waiting record with the reason and fails.
TEST_F(PostgresRecords, RecordsOnAReadOnlyDatabaseReportWhatWaitsAndFail)
{
    ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
    ASSERT_TRUE(RecordKeeper(url_, DefaultPendingPath(url_)).Save(SampleRecord("SN-1")).saved);
    ASSERT_TRUE(
        Session(server_->Conninfo("postgres"))
            .Exec("ALTER DATABASE \"" + std::string(test_info_->name()) + "\" SET default_transaction_read_only = on"));
    const SaveOutcome kept = RecordKeeper(url_, DefaultPendingPath(url_)).Save(SampleRecord("SN-2"));
    EXPECT_TRUE(kept.kept);
    EXPECT_NE(kept.message.find("read-only"), std::string::npos) << kept.message;

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunQcTool({ "records", "--records", url_ }, out, err), kQcRecordsUnavailable);
    EXPECT_NE(out.str().find("SN-1"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("1 units (1 records"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("1 records wait in the local queue for this database, NOT saved: PostgreSQL: "
                             "cannot execute INSERT in a read-only transaction"),
        std::string::npos)
        << err.str();
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace tavik
