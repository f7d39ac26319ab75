#pragma once
// A throw-away PostgreSQL server for the record tests: its own data folder and a Unix
// socket in a temporary directory, no TCP port. Run as "nobody" when the tests run as root,
// because the server refuses to run as root.

#include <string>
#include <vector>

namespace tavik::test {

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server is ready, else what went wrong.
    const std::string& Error() const { return error_; }

    bool Start();
    // Immediate stop, as a crashed or unplugged server would go.
    bool Stop();
    // A connection URL for a database of the server (created when missing).
    std::string Url(const std::string& database);
    bool CreateDatabase(const std::string& database);
    // libpq connection parameters for a database of the server, for a test's own connection.
    std::string Conninfo(const std::string& database) const;

private:
    bool Run(const std::vector<std::string>& argv);
    std::string Bin(const char* name) const;

    std::string dir_;
    std::string binDir_;
    bool asNobody_ = false;
    std::string error_;
};

} // namespace tavik::test
