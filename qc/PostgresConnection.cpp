#include "qc/SqlConnection.h"

#include <libpq-fe.h>

#include <regex>

namespace tavik {

namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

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
            std::string message = res ? PQresultErrorMessage(res.get()) : PQerrorMessage(conn_);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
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
    std::string AutoIdType() const override { return "BIGSERIAL PRIMARY KEY"; }
    bool LockSchema(std::string& error) override
    {
        // Held to the end of the transaction: one station migrates, the others then see the new version.
        return Exec("SELECT pg_advisory_xact_lock(7361626)", {}, nullptr, error);
    }
    bool Broken() const override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

private:
    PGconn* conn_;
    bool broken_ = false;
};

} // namespace

std::string RedactUrl(const std::string& url)
{
    // scheme://user:password@host -> scheme://user:***@host; password=... in a query too.
    static const std::regex userinfo(R"(^([a-zA-Z][a-zA-Z0-9+.-]*://[^:/@?#]*):[^@/?#]*@)");
    static const std::regex query(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(url, userinfo, "$1:***@"), query, "$1***");
}

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url, std::string& error)
{
    // An unreachable server must fail within seconds, not hang the station; the URL may override it.
    const char* keywords[] = { "connect_timeout", "dbname", nullptr };
    const char* values[] = { "5", url.c_str(), nullptr };
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) {
        error = "cannot reach the records database " + RedactUrl(url) + ": out of memory";
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        error = "cannot reach the records database " + RedactUrl(url) + ": " + message;
        PQfinish(conn);
        return nullptr;
    }
    // Server notices (a shutdown warning, say) are not for the operator's terminal.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    auto c = std::make_unique<PostgresConnection>(conn);
    std::string err;
    c->Exec("SET client_min_messages = warning", {}, nullptr, err);
    return c;
}

} // namespace tavik
