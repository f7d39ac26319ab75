// A build without libpq (TAVIK_POSTGRES=OFF, the Windows build): a PostgreSQL
// records URL is refused where it is first read, with the reason.
#include "qc/SqlConnection.h"

namespace tavik {

namespace {

const char* const kNoPostgres = "this build of Tavik keeps no records in PostgreSQL (built without libpq); "
                                "give a SQLite file instead";

} // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url, std::string& error)
{
    error = "cannot use the records database " + RedactUrl(url) + ": " + kNoPostgres;
    return nullptr;
}

std::unique_ptr<SqlConnection> OpenPostgresReadOnly(const std::string& url, std::string& error)
{
    return OpenPostgres(url, error);
}

bool PostgresTargetKey(const std::string& url, std::string& key, std::string& error)
{
    key.clear();
    error = "cannot use the records URL " + RedactUrl(url) + ": " + kNoPostgres;
    return false;
}

} // namespace tavik
