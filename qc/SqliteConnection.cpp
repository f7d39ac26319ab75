#include "qc/SqlConnection.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <thread>

namespace tavik {

namespace {

constexpr int kBusyTimeoutMs = kSqlTimeoutMs;

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db)
        : db_(db)
    {
    }
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    bool Exec(const std::string& sql, const std::vector<std::string>& params, std::vector<SqlRow>* rows,
        std::string& error) override
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            return Fail(error);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(raw, name.c_str());
            if (index == 0)
                continue;
            if (sqlite3_bind_text(raw, index, params[i].data(), static_cast<int>(params[i].size()), SQLITE_TRANSIENT)
                != SQLITE_OK)
                return Fail(error);
        }
        for (;;) {
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE)
                return true;
            if (rc != SQLITE_ROW)
                return Fail(error);
            if (!rows)
                continue;
            SqlRow row;
            const int n = sqlite3_column_count(raw);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(raw, c) == SQLITE_FLOAT) {
                    // SQLite's own text has 15 digits; the shortest exact form reads back the same.
                    char buf[32];
                    const double value = sqlite3_column_double(raw, c);
                    row.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
                    continue;
                }
                const auto* text = sqlite3_column_text(raw, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(raw, c)));
            }
            rows->push_back(std::move(row));
        }
    }

    bool BeginWrite(std::string& error) override { return Exec("BEGIN IMMEDIATE", {}, nullptr, error); }
    // Deferred: the first read takes the snapshot (WAL keeps it) and no writer is held up.
    bool BeginRead(std::string& error) override { return Exec("BEGIN", {}, nullptr, error); }
    std::string AutoIdType() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
    bool LockSchema(std::string&) override { return true; } // BEGIN IMMEDIATE already serialises writers
    bool LockKey(const std::string&, std::string&) override { return true; } // so does it here
    bool Broken() const override { return broken_; }

private:
    bool Fail(std::string& error)
    {
        const int code = sqlite3_extended_errcode(db_) & 0xFF;
        broken_ = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR || code == SQLITE_CANTOPEN
            || code == SQLITE_FULL;
        error = std::string("SQLite: ") + sqlite3_errmsg(db_);
        // The busy handler waited its whole bound for another station's writer.
        if (code == SQLITE_BUSY)
            error += " (timed out after " + std::to_string(kBusyTimeoutMs / 1000) + " s)";
        return false;
    }

    sqlite3* db_;
    bool broken_ = false;
};

} // namespace

namespace {

// Switching a file to WAL upgrades the read lock the switch already holds, and
// SQLite gives up at once rather than wait when another process is writing
// (its busy handler would risk a deadlock there). Two stations opening a new
// shared file together meet exactly that, so the switch is retried here for as
// long as the busy timeout would have waited.
bool SwitchToWal(sqlite3* db, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            error = sqlite3_errmsg(db);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string& error)
{
    // The file is created, never its folder: a folder that is missing (a share not mounted)
    // must not be replaced by a new local one that nobody reads.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open the records file " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    auto conn = std::make_unique<SqliteConnection>(db);
    // Other stations' processes may hold the file for a moment; wait rather than fail.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string err;
    if (!SwitchToWal(db, err) || !conn->Exec("PRAGMA foreign_keys=ON", {}, nullptr, err)
        || !conn->Exec("PRAGMA synchronous=FULL", {}, nullptr, err)) {
        error = "cannot use the records file " + path + ": " + err;
        return nullptr;
    }
    return conn;
}

std::unique_ptr<SqlConnection> OpenSqliteReadOnly(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open the records file " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    auto conn = std::make_unique<SqliteConnection>(db);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // query_only refuses every write, so nothing this connection runs can change the file.
    std::string err;
    if (!conn->Exec("PRAGMA query_only=ON", {}, nullptr, err)) {
        error = "cannot use the records file " + path + ": " + err;
        return nullptr;
    }
    return conn;
}

} // namespace tavik
