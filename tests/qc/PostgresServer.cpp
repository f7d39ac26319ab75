/*
 * Runs a throwaway PostgreSQL server for the tests. The constructor finds the installed binaries,
 * makes a temporary directory, creates a cluster in it and starts the server; the first step to
 * fail leaves its reason in error_ and ends the set-up. Data, log and socket all live in dir_,
 * from which Url and Conninfo build their addresses. Stop and Start can alternate on the same
 * data, and the destructor stops the server before it deletes the directory.
 */
#include "tests/qc/PostgresServer.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace tavik::test {

namespace {

constexpr const char* kUser = "tavik";

// Paths are compared as text and the last in order wins, so 16 is taken over 15. A missing
// directory ends the loop at once and gives an empty string.
std::string FindBinDir()
{
    std::error_code ec;
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "pg_ctl", ec) && bin.string() > best)
            best = bin.string();
    }
    return best;
}

} // namespace

PostgresServer::PostgresServer()
{
    binDir_ = FindBinDir();
    if (binDir_.empty()) {
        error_ = "no PostgreSQL server found under /usr/lib/postgresql (scripts/install-deps installs it)";
        return;
    }
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavik-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make a temporary directory";
        return;
    }
    // Set only once the directory exists; the destructor takes an empty dir_ to mean there is
    // nothing to clean up.
    dir_ = pattern;
    // initdb and the server refuse to run as root, so root hands the directory to nobody and runs
    // the commands as that user.
    asNobody_ = ::geteuid() == 0;
    if (asNobody_) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error_ = "cannot hand " + dir_ + " to the user nobody";
            return;
        }
    }
    if (!Run({ Bin("initdb"), "-D", dir_ + "/data", "-U", kUser, "-A", "trust", "--no-sync", "-E", "UTF8",
            "--locale=C" })) {
        error_ = "initdb failed in " + dir_;
        return;
    }
    if (!Start())
        error_ = "the server did not start; see " + dir_ + "/log";
}

PostgresServer::~PostgresServer()
{
    if (dir_.empty())
        return;
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string PostgresServer::Bin(const char* name) const
{
    return binDir_ + "/" + name;
}

// Runs a command to its end and returns true only for a normal exit with status 0. The program
// needs its full path, since posix_spawn does not search PATH.
bool PostgresServer::Run(const std::vector<std::string>& argv)
{
    std::vector<std::string> full;
    if (asNobody_)
        full = { "/usr/sbin/runuser", "-u", "nobody", "--" };
    full.insert(full.end(), argv.begin(), argv.end());
    // These pointers refer into the strings of full, which must stay unchanged until the spawn.
    std::vector<char*> args;
    for (std::string& a : full)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PostgresServer::Start()
{
    // No TCP: the socket lives in our directory, so parallel test runs never collide.
    const std::string options = "-c listen_addresses= -k " + dir_ + " -c fsync=off";
    if (!Run({ Bin("pg_ctl"), "-D", dir_ + "/data", "-l", dir_ + "/log", "-o", options, "-w", "-t", "60", "start" }))
        return false;
    // pg_ctl -w waits for start-up; wait on the socket too, which is what the tests use.
    const std::string conninfo = "host=" + dir_ + " user=" + kUser + " dbname=postgres";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (PQping(conninfo.c_str()) != PQPING_OK) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool PostgresServer::Stop()
{
    // Immediate mode skips the clean shutdown, as in a crash; the next start recovers from the
    // log.
    return Run({ Bin("pg_ctl"), "-D", dir_ + "/data", "-m", "immediate", "-w", "stop" });
}

std::string PostgresServer::Url(const std::string& database)
{
    // The part after @ is empty because the socket directory is given as the host parameter.
    return "postgresql://" + std::string(kUser) + "@/" + database + "?host=" + dir_;
}

std::string PostgresServer::Conninfo(const std::string& database) const
{
    return "host=" + dir_ + " user=" + kUser + " dbname=" + database;
}

bool PostgresServer::CreateDatabase(const std::string& database)
{
    PGconn* conn = PQconnectdb(Conninfo("postgres").c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        // The quotes keep the capitals of the test names; unquoted, the name would be folded to
        // lower case and the URL would not match.
        PGresult* res = PQexec(conn, ("CREATE DATABASE \"" + database + "\"").c_str());
        ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    // Needed after a failed connection too, as the connection object still holds memory.
    PQfinish(conn);
    return ok;
}

} // namespace tavik::test
