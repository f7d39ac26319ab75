// What every records database must do, run on a SQLite file and on a PostgreSQL server
// the tests start themselves.
#include "tests/qc/PostgresServer.h"
#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

namespace tavik {
namespace {

using test::SampleRecord;
using test::Stored;
using test::TempDir;

// One of two adapters with the same static functions, which let the tests below run unchanged on
// either database. A file needs no server, so Start and Stop do nothing and Error is empty, which
// SetUp takes as ready.
struct SqliteFile {
    static void Start() { }
    static void Stop() { }
    static std::string Error() { return {}; }
    // Created on first use (its folder exists).
    static std::string NewDatabase(const TempDir& dir, const std::string&) { return dir / "qc.sqlite"; }
    // A second spelling of the same file. Tests that reopen a store go through it, so they also
    // show that the plain path and the "sqlite:" form lead to the same records.
    static std::string SameDatabase(const std::string& url) { return "sqlite:" + url; }
    // Runs SQL past the record store, as another program would.
    static bool Exec(const std::string& url, const std::string&, const std::string& sql)
    {
        // sqlite3_open can hand back a handle even when it fails, so the close runs in either
        // case; closing a null handle does nothing. The && keeps the SQL from being run on a
        // database that did not open.
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(url.c_str(), &db) == SQLITE_OK
            && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
};

// All PostgreSQL tests of the suite share one server, started once, and are kept apart by a
// database each. The server pointer is null outside Start and Stop, so the other functions may be
// called only between them.
struct PostgresDatabase {
    static void Start() { server = std::make_unique<test::PostgresServer>(); }
    static void Stop() { server.reset(); }
    static std::string Error() { return server->Error(); }
    static std::string NewDatabase(const TempDir&, const std::string& name)
    {
        // An empty string stands for a database that could not be created; SetUp stops the test on
        // it.
        return server->CreateDatabase(name) ? server->Url(name) : std::string();
    }
    static std::string SameDatabase(const std::string& url) { return url; }
    static bool Exec(const std::string&, const std::string& name, const std::string& sql)
    {
        // Opens a connection of its own for each call and finds the database by name, not by the
        // store's URL. A failed connection needs no separate check: PQexec then gives no usable
        // result, PQresultStatus reports an error for it, and PQclear accepts null.
        PGconn* conn = PQconnectdb(server->Conninfo(name).c_str());
        PGresult* res = PQexec(conn, sql.c_str());
        // Statements without rows end in COMMAND_OK and a SELECT in TUPLES_OK. Both count as
        // success, because one of the tests has to call setval through a SELECT.
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
        PQfinish(conn);
        return ok;
    }
    static std::unique_ptr<test::PostgresServer> server;
};

std::unique_ptr<test::PostgresServer> PostgresDatabase::server;

// The fixture of the tests that run once for each database type. In a test body the members need
// this->, because the base class depends on the template parameter.
template <typename Database> class RecordStores : public ::testing::Test {
protected:
    // Runs once per database type and not once per test, as starting a server is slow. A failure
    // to start is only kept here; SetUp reports it in each test.
    static void SetUpTestSuite() { Database::Start(); }
    static void TearDownTestSuite() { Database::Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(Database::Error().empty()) << Database::Error();
        // A database of each test's own, named after it.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Letters become lower case and anything that is not a letter or digit becomes an
        // underscore, so the name can be used in SQL without quotes, where PostgreSQL folds
        // capitals anyway. The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        name_ = name;
        url_ = Database::NewDatabase(dir_, name);
        ASSERT_FALSE(url_.empty());
    }

    bool Exec(const std::string& sql) { return Database::Exec(url_, name_, sql); }

    // Reads everything through a newly opened store, so the result shows what is really in the
    // database and not what another store object may hold. A limit of 0 means no limit. If opening
    // fails, the failure is recorded and the list is empty.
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
    std::string name_;
    std::string url_;
};

using Databases = ::testing::Types<SqliteFile, PostgresDatabase>;
// Puts "Sqlite" or "Postgres" in the test names in place of the index, so a failure shows which
// database it came from.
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
    // The uid marks a record as the same one, so a station that is unsure whether its write
    // arrived can simply send it again. The repeated save reports success.
    ASSERT_TRUE(store->Save(newer, error)) << error; // a retry stores nothing twice
    ASSERT_TRUE(store->Save(older, error)) << error;

    // Reopened: the schema is not applied again and the records are all there.
    store.reset();
    // Reopened under the other spelling of the URL, after the first store was closed.
    store = RecordStore::Open(TypeParam::SameDatabase(this->url_), error);
    ASSERT_TRUE(store) << error;
    std::vector<UnitRecord> all;
    ASSERT_TRUE(store->List(all, 0, error)) << error;
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], Stored(newer, 1));
    EXPECT_EQ(all[1], Stored(older, 1));
    // The same vector is passed again and must end up with one element, so List replaces what was
    // in it. The limit keeps the newest record.
    ASSERT_TRUE(store->List(all, 1, error)) << error;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].serial, "SN-2");
}

TYPED_TEST(RecordStores, AttemptsCountPerSerialAndARetryKeepsItsAttempt)
{
    std::string error;
    auto store = RecordStore::Open(this->url_, error);
    ASSERT_TRUE(store) << error;
    const UnitRecord first = SampleRecord("SN-1", "fail");
    int attempt = 0;
    ASSERT_TRUE(store->Save(first, error, &attempt)) << error;
    EXPECT_EQ(attempt, 1);
    ASSERT_TRUE(store->Save(SampleRecord("SN-2"), error, &attempt)) << error;
    EXPECT_EQ(attempt, 1);
    // SampleRecord makes a record with a uid of its own, so this is a second test of SN-1 and not
    // a retry of the first.
    ASSERT_TRUE(store->Save(SampleRecord("SN-1"), error, &attempt)) << error;
    EXPECT_EQ(attempt, 2);
    // attempt still holds 2 from the save before, so the 1 expected next proves that a retry
    // reports the number stored with the record and does not merely leave the variable alone.
    ASSERT_TRUE(store->Save(first, error, &attempt)) << error; // stored already: its attempt again
    EXPECT_EQ(attempt, 1);
    // Records without a serial cannot be told to belong to one unit, so each of them is attempt 1.
    // The 7 set by the caller is ignored: the store does the numbering.
    UnitRecord unnamed = SampleRecord("");
    unnamed.attempt = 7; // not the store's to take
    for (int i = 0; i < 2; ++i) {
        // Without a new uid the second round would count as a retry of the first, and would prove
        // nothing about two unnamed units.
        unnamed.uid = NewRecordUid();
        ASSERT_TRUE(store->Save(unnamed, error, &attempt)) << error;
        EXPECT_EQ(attempt, 1);
    }
    int count = 0;
    ASSERT_TRUE(store->CountAttempts("SN-1", count, error)) << error;
    // Three saves were made for SN-1, but one was a retry, so two attempts count. An unknown
    // serial is not an error and gives 0.
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(store->CountAttempts("SN-3", count, error)) << error;
    EXPECT_EQ(count, 0);

    // The database itself refuses a second record of the same attempt.
    EXPECT_FALSE(this->Exec("INSERT INTO units (uid, serial, vendor_id, product_id, product_name, firmware, station,"
                            " operator, profile, started_at, ended_at, verdict, note, attempt)"
                            " VALUES ('dup', 'SN-1', '', '', '', '', '', '', '', '', '', 'pass', '', 2)"));
}

// A version-1 database with records, as an earlier build left it: migrated in place, its
// records kept and numbered per serial in the order they ended.
TYPED_TEST(RecordStores, AVersionOneDatabaseIsMigratedWithItsRecords)
{
    // The two databases spell a self-numbering key differently; the rest of the version-1 schema
    // is the same SQL for both.
    const std::string autoId
        = std::is_same_v<TypeParam, SqliteFile> ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
    // The values follow the column order of the table made below, because the INSERT names no
    // columns. The uid is built from the id, so row 2 becomes "u2" and can be found again after
    // the migration.
    auto unit = [](int id, const char* serial, const char* endedAt, const char* verdict) {
        return "INSERT INTO units VALUES (" + std::to_string(id) + ", 'u" + std::to_string(id) + "', '" + serial
            + "', '256c', '006d', 'T', '1.0', 'st', 'op', 'T-1', '2026-12-01T00:00:00.000Z', '" + endedAt + "', '"
            + verdict + "', '');";
    };
    // Made with plain SQL because a store opened normally would create the current schema. The two
    // item rows belong to unit 2, so the migration can also be checked for keeping results with
    // their unit.
    ASSERT_TRUE(this->Exec("CREATE TABLE schema_version (version INTEGER NOT NULL);"
                           "INSERT INTO schema_version VALUES (1);"
                           "CREATE TABLE units (id "
        + autoId
        + ", uid TEXT NOT NULL UNIQUE, serial TEXT NOT NULL,"
          " vendor_id TEXT NOT NULL, product_id TEXT NOT NULL, product_name TEXT NOT NULL, firmware TEXT NOT NULL,"
          " station TEXT NOT NULL, operator TEXT NOT NULL, profile TEXT NOT NULL,"
          " started_at TEXT NOT NULL, ended_at TEXT NOT NULL,"
          " verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'fail', 'incomplete')), note TEXT NOT NULL);"
          "CREATE INDEX units_ended_at ON units (ended_at);"
          "CREATE INDEX units_serial ON units (serial);"
          "CREATE TABLE item_results (unit_id BIGINT NOT NULL REFERENCES units (id) ON DELETE CASCADE,"
          " position INTEGER NOT NULL, item TEXT NOT NULL,"
          " result TEXT NOT NULL CHECK (result IN ('pass', 'fail', 'pending')),"
          " measured TEXT NOT NULL, expected TEXT NOT NULL, PRIMARY KEY (unit_id, position));"
        // Inserted out of order: the attempts follow the end times.
        + unit(1, "SN-1", "2026-12-01T12:00:00.000Z", "pass") + unit(2, "SN-1", "2026-12-01T10:00:00.000Z", "fail")
        + unit(3, "", "2026-12-01T11:00:00.000Z", "pass") + unit(4, "SN-2", "2026-12-01T09:00:00.000Z", "pass")
        + "INSERT INTO item_results VALUES (2, 0, 'keys', 'fail', 'K1', 'K1 K2');"
          "INSERT INTO item_results VALUES (2, 1, 'gaps', 'pass', '0 gaps', 'none');"))
        << "cannot make the version-1 database";
    // The rows above brought their own ids, which does not advance the sequence behind BIGSERIAL.
    // Without this the next insert would ask for id 1 and collide with a migrated row; after it
    // the next id is 5. SQLite continues from the largest id by itself.
    if constexpr (std::is_same_v<TypeParam, PostgresDatabase>) {
        ASSERT_TRUE(this->Exec("SELECT setval('units_id_seq', 4)"));
    }

    std::string error;
    auto store = RecordStore::Open(this->url_, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->SchemaVersion(error), RecordStore::kSchemaVersion);
    std::vector<UnitRecord> all;
    ASSERT_TRUE(store->List(all, 0, error)) << error;
    ASSERT_EQ(all.size(), 4u);
    std::map<std::string, UnitRecord> byUid;
    for (const UnitRecord& r : all)
        byUid[r.uid] = r;
    // u2 ended at 10:00 and u1 at 12:00, so u2 is attempt 1 of SN-1 and u1 is attempt 2, although
    // u1 has the lower id. u3 has no serial and u4 is the only test of SN-2, so both are attempt
    // 1.
    EXPECT_EQ(byUid["u2"].attempt, 1);
    EXPECT_EQ(byUid["u1"].attempt, 2);
    EXPECT_EQ(byUid["u3"].attempt, 1);
    EXPECT_EQ(byUid["u4"].attempt, 1);
    const std::vector<ItemResult> items
        = { { "keys", ItemStatus::Fail, "K1", "K1 K2" }, { "gaps", ItemStatus::Pass, "0 gaps", "none" } };
    EXPECT_EQ(byUid["u2"].items, items);
    // A version-1 table has no column for the serial stated by the unit or for measurements. Both
    // come back empty and are not filled with a guess such as the serial column.
    EXPECT_EQ(byUid["u1"].statedSerial, "");

    EXPECT_TRUE(byUid["u2"].measurements.empty());

    // What the later versions add is stored: the next attempt, items not reached or not seen,
    // and measurements with their limits.
    UnitRecord next = SampleRecord("SN-1", "fail");
    // The version-1 CHECK accepts just pass, fail and pending as results. Saving these two states
    // and reading back an equal record shows that the migrated table can keep them and tell them
    // apart.
    next.items.push_back({ "corners", ItemStatus::NotReached, "2 of 4", "4 corners" });
    next.items.push_back({ "gaps", ItemStatus::Incomplete, "host stalled", "none" });
    int attempt = 0;
    ASSERT_TRUE(store->Save(next, error, &attempt)) << error;
    // Numbering goes on from the migrated attempts 1 and 2.
    EXPECT_EQ(attempt, 3);
    ASSERT_TRUE(store->List(all, 1, error)) << error;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], Stored(next, 3));
}

TYPED_TEST(RecordStores, TwoStationsCreatingAndWritingAtOnceLoseNothing)
{
    // Both start on an empty database, so they also race to create the schema, and they
    // test the same serials, so they race for the same attempts too.
    constexpr int kEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child opens its keeper after the fork, since a database connection must not be
        // shared between processes. It leaves through _exit, so it neither runs the remaining
        // tests nor the destructors of the fixture, which would remove the folder its sibling is
        // still using.
        if (pid == 0) {
            // Each process opens its own keeper and database, as two stations would.
            RecordKeeper keeper(this->url_, this->dir_ / ("pending-" + std::to_string(p)));
            int saved = 0;
            for (int i = 0; i < kEach; ++i) {
                // A record that was merely queued has saved unset and does not count, so a child
                // succeeds only when all 40 of its records reached the database.
                const SaveOutcome outcome = keeper.Save(SampleRecord("SN-" + std::to_string(i)));
                saved += outcome.saved;
                if (!outcome.saved)
                    std::fprintf(stderr, "station %d, record %d: %s\n", p, i, outcome.message.c_str());
            }
            ::_exit(saved == kEach ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Both children must have ended before anything is read, or the count below could be taken too
    // early.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<std::string, std::set<int>> attempts;
    const std::vector<UnitRecord> all = this->ListAll();
    // 2 stations times 40 records make 80. A record lost in the race for the schema or for an
    // attempt would lower the count.
    EXPECT_EQ(all.size(), 2u * kEach);
    for (const UnitRecord& r : all) {
        attempts[r.serial].insert(r.attempt);
        EXPECT_EQ(r.items.size(), 2u) << r.serial;
    }
    // Both stations used SN-0 to SN-39, so there are 40 serials with two records each. The set
    // must be exactly {1, 2}: had both taken attempt 1, it would hold only 1, and a skipped number
    // would show as a 3.
    EXPECT_EQ(attempts.size(), static_cast<std::size_t>(kEach));
    for (const auto& [serial, numbers] : attempts)
        EXPECT_EQ(numbers, (std::set<int> { 1, 2 })) << serial;
}

} // namespace
} // namespace tavik

namespace tavik {
namespace {

// A filter of the fields named: Filter({ { "station", "st-1" } }).
RecordFilter Filter(std::initializer_list<std::pair<std::string, std::string>> fields)
{
    RecordFilter f;
    // Picks the member by name and writes through the pointer. A name that matches none of the
    // first five falls through to serial, so a misspelled name would filter by serial without any
    // warning. Fields not named keep their defaults.
    for (const auto& [name, value] : fields) {
        std::string* field = name == "since" ? &f.since
            : name == "until"                ? &f.until
            : name == "station"              ? &f.station
            : name == "profile"              ? &f.profile
            : name == "operator"             ? &f.operatorName
                                             : &f.serial;
        *field = value;
    }
    return f;
}

TYPED_TEST(RecordStores, FiltersChooseRecordsInTheDatabase)
{
    std::string error;
    auto store = RecordStore::Open(this->url_, error);
    ASSERT_TRUE(store) << error;
    auto record
        = [](const char* serial, const char* endedAt, const char* station, const char* profile, const char* who) {
              UnitRecord r = SampleRecord(serial, "pass", endedAt);
              r.station = station;
              r.profile = profile;
              r.operatorName = who;
              return r;
          };
    // A station name that would be SQL if it were spliced in.
    const std::string hostile = "st-1' OR '1'='1";
    // B ends one millisecond before 10:00, C exactly at 10:00 and D exactly at midnight, so the
    // cases below can tell an inclusive bound from an exclusive one.
    for (const UnitRecord& r : { record("A", "2026-12-15T08:00:00.000Z", "st-1", "T-1", "ann"),
             record("B", "2026-12-15T09:59:59.999Z", "st-2", "T-1", "bob"),
             record("C", "2026-12-15T10:00:00.000Z", "st-1", "T-2", "bob"),
             record("D", "2026-12-16T00:00:00.000Z", hostile.c_str(), "T-2", "ann") }) {
        ASSERT_TRUE(store->Save(r, error)) << error;
    }
    struct Case {
        const char* what;
        RecordFilter filter;
        int limit;
        std::vector<std::string> serials; // newest first
    };
    // Spliced into the SQL, the hostile station would read station = 'st-1' OR '1'='1' and match
    // all four records; as a bound value it matches D alone. In the last case "st-1' --" would
    // close the string and comment out the rest, giving C and A, where nothing may be found.
    const std::vector<Case> cases = {
        { "none", {}, 0, { "D", "C", "B", "A" } },
        { "since: at or after", Filter({ { "since", "2026-12-15T10:00:00.000Z" } }), 0, { "D", "C" } },
        { "until: before", Filter({ { "until", "2026-12-15T10:00:00.000Z" } }), 0, { "B", "A" } },
        { "a day", Filter({ { "since", "2026-12-15T00:00:00.000Z" }, { "until", "2026-12-16T00:00:00.000Z" } }), 0,
            { "C", "B", "A" } },
        { "station", Filter({ { "station", "st-1" } }), 0, { "C", "A" } },
        { "station with a limit", Filter({ { "station", "st-1" } }), 1, { "C" } },
        { "profile and operator together", Filter({ { "profile", "T-2" }, { "operator", "bob" } }), 0, { "C" } },
        { "serial", Filter({ { "serial", "B" } }), 0, { "B" } },
        { "a value is a value, never SQL", Filter({ { "station", hostile } }), 0, { "D" } },
        { "nothing matches", Filter({ { "station", "st-1' --" } }), 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UnitRecord> listed;
        ASSERT_TRUE(store->List(listed, c.filter, c.limit, error)) << error;
        std::vector<std::string> serials;
        for (const UnitRecord& r : listed) {
            serials.push_back(r.serial);
            // Items and measurements are checked for every case, so a filter or a limit that cuts
            // off the rows belonging to a record, and not whole records, would be noticed.
            EXPECT_EQ(r.items.size(), 2u) << "each record comes whole";
            EXPECT_EQ(r.measurements.size(), 3u);
        }
        EXPECT_EQ(serials, c.serials);
    }
}

TYPED_TEST(RecordStores, AReadOnlyOpenReadsAndNeverWrites)
{
    // Nothing there yet: refused, and nothing is created.
    std::string error;
    // For SQLite the file does not exist yet; for PostgreSQL the database exists but has no
    // tables. Both must be refused with a reason, as creating either would be a write.
    EXPECT_FALSE(RecordStore::OpenReadOnly(this->url_, error));
    EXPECT_FALSE(error.empty());
    if constexpr (std::is_same_v<TypeParam, SqliteFile>) {
        EXPECT_FALSE(std::filesystem::exists(this->url_)) << "a read-only open created the file";
    }

    auto writer = RecordStore::Open(this->url_, error);
    ASSERT_TRUE(writer) << error;
    const UnitRecord stored = SampleRecord("SN-1");
    ASSERT_TRUE(writer->Save(stored, error)) << error;

    // The writer stays open meanwhile, so reading works beside a station that is connected to the
    // same database.
    auto reader = RecordStore::OpenReadOnly(TypeParam::SameDatabase(this->url_), error);
    ASSERT_TRUE(reader) << error;
    std::vector<UnitRecord> listed;
    ASSERT_TRUE(reader->List(listed, 0, error)) << error;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], Stored(stored, 1));
    EXPECT_FALSE(reader->Save(SampleRecord("SN-2"), error)) << "a read-only store wrote a record";
    // Counted through the writer, so the refused save is checked against the database and not only
    // by its return value.
    ASSERT_TRUE(writer->List(listed, 0, error)) << error;
    EXPECT_EQ(listed.size(), 1u);

    if constexpr (std::is_same_v<TypeParam, PostgresDatabase>) {
        // A role that may only read is all a dashboard needs.
        ASSERT_TRUE(this->Exec("CREATE ROLE viewer LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO viewer"));
        // Replaces the six characters of "tavik@" in the URL, so the same server and database are
        // reached as another user. The role was granted SELECT and nothing more, so the open and
        // the list would fail if they tried to write. The grant covers tables that exist at that
        // moment, so it has to come after the writer has made them.
        std::string url = this->url_;
        url.replace(url.find("tavik@"), 6, "viewer@");
        auto viewer = RecordStore::OpenReadOnly(url, error);
        ASSERT_TRUE(viewer) << error;
        ASSERT_TRUE(viewer->List(listed, Filter({ { "serial", "SN-1" } }), 0, error)) << error;
        EXPECT_EQ(listed.size(), 1u);
    }

    // An older schema is refused with what to do, and left as it is.
    ASSERT_TRUE(this->Exec("UPDATE schema_version SET version = 2"));
    // Cleared so that the text checked below can only come from this open.
    error.clear();
    EXPECT_FALSE(RecordStore::OpenReadOnly(TypeParam::SameDatabase(this->url_), error));
    EXPECT_NE(error.find("schema version 2"), std::string::npos) << error;
    EXPECT_NE(error.find("tavik-qc records"), std::string::npos) << error;
    // Asked through the store that was opened before the version was changed. Opening a new one
    // for writing could migrate the database and hide what the read-only open did.
    EXPECT_EQ(writer->SchemaVersion(error), 2) << "the read-only open migrated the database";
}

} // namespace
} // namespace tavik
