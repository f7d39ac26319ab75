#pragma once
// The little the record store needs of a SQL database, over SQLite or PostgreSQL.
// Parameters are written $1, $2, ... in both dialects and passed as text.

#include <memory>
#include <string>
#include <vector>

namespace tavik {

using SqlRow = std::vector<std::string>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs one statement; rows (if given) receive its result, NULL as "".
    virtual bool Exec(
        const std::string& sql, const std::vector<std::string>& params, std::vector<SqlRow>* rows, std::string& error)
        = 0;
    // Starts a transaction that writes; concurrent writers wait for each other.
    virtual bool BeginWrite(std::string& error) = 0;
    // Starts a transaction that only reads, every statement of it from one snapshot.
    virtual bool BeginRead(std::string& error) = 0;
    // The column type of an auto-numbered key.
    virtual std::string AutoIdType() const = 0;
    // Makes concurrent schema migrations wait for each other inside a write transaction.
    virtual bool LockSchema(std::string& error) = 0;
    // Makes writers of the same key (a serial) wait for each other inside a write transaction.
    virtual bool LockKey(const std::string& key, std::string& error) = 0;
    // Whether a failed call may succeed on a new connection later (server gone, locked too long).
    virtual bool Broken() const = 0;
};

// How long a connection, a statement or a wait for a lock may take before it fails (and the
// record waits in the local queue instead of holding up the station).
constexpr int kSqlTimeoutMs = 10000;

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string& error);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url, std::string& error);
// Connections that cannot write: the SQLite file is opened read-only (and never created);
// a PostgreSQL session's transactions are all read-only.
std::unique_ptr<SqlConnection> OpenSqliteReadOnly(const std::string& path, std::string& error);
std::unique_ptr<SqlConnection> OpenPostgresReadOnly(const std::string& url, std::string& error);

// A connection URL with any password replaced, for messages.
std::string RedactUrl(const std::string& url);

// The user, host, port and database a PostgreSQL URL connects to, as a key without the
// password; false with libpq's message for a URL it cannot read.
bool PostgresTargetKey(const std::string& url, std::string& key, std::string& error);

} // namespace tavik
