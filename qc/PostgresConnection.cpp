#include "qc/SqlConnection.h"

#include <libpq-fe.h>

#include <cstring>
#include <regex>

namespace tavik {

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

std::string Trimmed(std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* conn)
        : conn_(conn)
    {
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    bool Exec(const std::string& sql, const std::vector<std::string>& params, std::vector<SqlRow>* rows,
        std::string& error) override
    {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const std::string& p : params)
            values.push_back(p.c_str());
        Result res(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                       nullptr, 0),
            PQclear);
        const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            broken_ = PQstatus(conn_) != CONNECTION_OK;
            // The server's own words without its "ERROR:" prefix; libpq's when the server said nothing.
            const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
            std::string message = Trimmed(primary ? primary : PQerrorMessage(conn_));
            const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
            // 57014: statement_timeout cancelled it; 55P03: lock_timeout did.
            if (state && (std::strcmp(state, "57014") == 0 || std::strcmp(state, "55P03") == 0))
                message = "timed out after " + std::to_string(kSqlTimeoutMs / 1000) + " s (" + message + ")";
            error = "PostgreSQL: " + (message.empty() ? std::string("the server did not answer") : message);
            return false;
        }
        if (rows) {
            const int n = PQntuples(res.get());
            const int cols = PQnfields(res.get());
            for (int r = 0; r < n; ++r) {
                SqlRow row;
                for (int c = 0; c < cols; ++c)
                    row.emplace_back(
                        PQgetvalue(res.get(), r, c), static_cast<std::size_t>(PQgetlength(res.get(), r, c)));
                rows->push_back(std::move(row));
            }
        }
        return true;
    }

    bool BeginWrite(std::string& error) override { return Exec("BEGIN", {}, nullptr, error); }
    // Repeatable read: the statements of one listing see the same committed records.
    bool BeginRead(std::string& error) override
    {
        return Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, nullptr, error);
    }
    std::string AutoIdType() const override { return "BIGSERIAL PRIMARY KEY"; }
    bool LockSchema(std::string& error) override
    {
        // Held to the end of the transaction: one station migrates, the others then see the new version.
        return Exec("SELECT pg_advisory_xact_lock(7361626)", {}, nullptr, error);
    }
    bool LockKey(const std::string& key, std::string& error) override
    {
        // The two-key form: a lock space apart from LockSchema's single key.
        return Exec("SELECT pg_advisory_xact_lock(7361627, hashtext($1))", { key }, nullptr, error);
    }
    bool Broken() const override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

private:
    PGconn* conn_;
    bool broken_ = false;
};

} // namespace

namespace {

std::unique_ptr<SqlConnection> OpenPostgresSession(const std::string& url, bool readOnly, std::string& error)
{
    // An unreachable server must fail within seconds, not hang the station; the URL may override it.
    const std::string connectTimeout = std::to_string(kSqlTimeoutMs / 1000);
    const char* keywords[] = { "connect_timeout", "dbname", nullptr };
    const char* values[] = { connectTimeout.c_str(), url.c_str(), nullptr };
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) {
        error = "cannot reach the records database " + RedactUrl(url) + ": out of memory";
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = "cannot reach the records database " + RedactUrl(url) + ": " + Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    // Server notices (a shutdown warning, say) are not for the operator's terminal.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    auto c = std::make_unique<PostgresConnection>(conn);
    std::string err;
    c->Exec("SET client_min_messages = warning", {}, nullptr, err);
    // A table another client keeps locked, or a statement that never ends, fails after the
    // bound instead of holding the station: the record then waits in the local queue.
    const std::string bound = std::to_string(kSqlTimeoutMs);
    if (!c->Exec("SET statement_timeout = " + bound, {}, nullptr, err)
        || !c->Exec("SET lock_timeout = " + bound, {}, nullptr, err)
        || (readOnly && !c->Exec("SET default_transaction_read_only = on", {}, nullptr, err))) {
        error = "cannot use the records database " + RedactUrl(url) + ": " + err;
        return nullptr;
    }
    return c;
}

} // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url, std::string& error)
{
    return OpenPostgresSession(url, false, error);
}

std::unique_ptr<SqlConnection> OpenPostgresReadOnly(const std::string& url, std::string& error)
{
    return OpenPostgresSession(url, true, error);
}

bool PostgresTargetKey(const std::string& url, std::string& key, std::string& error)
{
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &message);
    if (!options) {
        error = "cannot read the records URL " + RedactUrl(url) + ": "
            + (message ? Trimmed(message) : std::string("out of memory"));
        PQfreemem(message);
        return false;
    }
    auto field = [options](const char* name) {
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (std::strcmp(o->keyword, name) == 0)
                return std::string(o->val ? o->val : "");
        }
        return std::string();
    };
    key = "postgresql://" + field("user") + "@" + field("host") + ":" + field("port") + "/" + field("dbname");
    if (const std::string address = field("hostaddr"); !address.empty())
        key += "?hostaddr=" + address;
    PQconninfoFree(options);
    return true;
}

} // namespace tavik
