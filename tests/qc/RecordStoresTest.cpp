// What every records database must do, run on a SQLite file and on a PostgreSQL server
// the tests start themselves.
#include "tests/qc/PostgresServer.h"
#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <type_traits>

namespace tavik {
namespace {

using test::SampleRecord;
using test::TempDir;

struct SqliteFile {
    static void Start() { }
    static void Stop() { }
    static std::string Error() { return {}; }
    // Created on first use, folders too.
    static std::string NewDatabase(const TempDir& dir, const std::string&) { return dir / "nested/data/qc.sqlite"; }
    static std::string SameDatabase(const std::string& url) { return "sqlite:" + url; }
};

struct PostgresDatabase {
    static void Start() { server = std::make_unique<test::PostgresServer>(); }
    static void Stop() { server.reset(); }
    static std::string Error() { return server->Error(); }
    static std::string NewDatabase(const TempDir&, const std::string& name)
    {
        return server->CreateDatabase(name) ? server->Url(name) : std::string();
    }
    static std::string SameDatabase(const std::string& url) { return url; }
    static std::unique_ptr<test::PostgresServer> server;
};

std::unique_ptr<test::PostgresServer> PostgresDatabase::server;

template <typename Database> class RecordStores : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Database::Start(); }
    static void TearDownTestSuite() { Database::Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(Database::Error().empty()) << Database::Error();
        // A database of each test's own, named after it.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        url_ = Database::NewDatabase(dir_, name);
        ASSERT_FALSE(url_.empty());
    }

    std::vector<UnitRecord> ListAll()
    {
        std::string error;
        auto store = RecordStore::Open(Database::SameDatabase(url_), error);
        EXPECT_TRUE(store) << error;
        std::vector<UnitRecord> all;
        if (store) {
            EXPECT_TRUE(store->List(all, 0, error)) << error;
        }
        return all;
    }

    TempDir dir_;
    std::string url_;
};

using Databases = ::testing::Types<SqliteFile, PostgresDatabase>;
struct DatabaseNames {
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, SqliteFile> ? "Sqlite" : "Postgres";
    }
};
TYPED_TEST_SUITE(RecordStores, Databases, DatabaseNames);

TYPED_TEST(RecordStores, CreatedOnFirstUseAndRoundTripNewestFirst)
{
    std::string error;
    auto store = RecordStore::Open(this->url_, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->SchemaVersion(error), RecordStore::kSchemaVersion);

    const UnitRecord older = SampleRecord("SN-1", "pass", "2026-12-15T10:00:00.000Z");
    const UnitRecord newer = SampleRecord("SN-2", "fail", "2026-12-15T11:00:00.000Z");
    ASSERT_TRUE(store->Save(older, error)) << error;
    ASSERT_TRUE(store->Save(newer, error)) << error;
    ASSERT_TRUE(store->Save(newer, error)) << error; // a retry stores nothing twice
    ASSERT_TRUE(store->Save(older, error)) << error;

    // Reopened: the schema is not applied again and the records are all there.
    store.reset();
    store = RecordStore::Open(TypeParam::SameDatabase(this->url_), error);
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

TYPED_TEST(RecordStores, TwoStationsCreatingAndWritingAtOnceLoseNothing)
{
    // Both start on an empty database, so they also race to create the schema.
    constexpr int kEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each process opens its own keeper and database, as two stations would.
            RecordKeeper keeper(this->url_, this->dir_ / ("pending-" + std::to_string(p)));
            int saved = 0;
            for (int i = 0; i < kEach; ++i) {
                const SaveOutcome outcome
                    = keeper.Save(SampleRecord("P" + std::to_string(p) + "-" + std::to_string(i)));
                saved += outcome.saved;
                if (!outcome.saved)
                    std::fprintf(stderr, "station %d, record %d: %s\n", p, i, outcome.message.c_str());
            }
            ::_exit(saved == kEach ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> serials;
    for (const UnitRecord& r : this->ListAll()) {
        serials.insert(r.serial);
        EXPECT_EQ(r.items.size(), 2u) << r.serial;
    }
    EXPECT_EQ(serials.size(), 2u * kEach);
}

} // namespace
} // namespace tavik
