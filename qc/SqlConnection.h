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
    // The column type of an auto-numbered key.
    virtual std::string AutoIdType() const = 0;
    // Makes concurrent schema migrations wait for each other inside a write transaction.
    virtual bool LockSchema(std::string& error) = 0;
    // Whether a failed call may succeed on a new connection later (server gone, locked too long).
    virtual bool Broken() const = 0;
};

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string& error);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url, std::string& error);

// A connection URL with any password replaced, for messages.
std::string RedactUrl(const std::string& url);

} // namespace tavik
