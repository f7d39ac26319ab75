#include "tests/qc/PostgresServer.h"
#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"
#include "qctool/QcToolCommands.h"

#include <gtest/gtest.h>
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
    EXPECT_NE(out.find("3 units: 2 passed, 1 failed, 0 incomplete; pass rate 66.7 %"), std::string::npos) << out;
    EXPECT_NE(out.find("most frequent failed items: keys (1)"), std::string::npos) << out;
    EXPECT_EQ(ListAll(url_).size(), 3u);
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace tavik
