// The live dashboard end to end: a real PostgreSQL server, the dashboard on a free localhost
// port reading it through a role that may only read, and headless Chromium loading the page
// as a browser in the office would.
#include "tests/qc/LineRecords.h"
#include "tests/qc/PostgresServer.h"
#include "tests/qc/RecordTestSupport.h"
#include "tests/support/RunProgram.h"

#include "qc/RecordStore.h"
#include "qctool/HtmlText.h"
#include "qctool/ReportServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

// Stores a known set of records in PostgreSQL, then checks what the dashboard makes of them. Each
// test gets a fresh fixture: a writer fills the database, a role with read rights is created, and
// a ReportServer on a second thread answers through that role. The tests read the page as Chromium
// renders it, or raw responses from an HTTP client, or start the command-line program as a child
// process. Setup order matters: the tables must exist before the grant, and the port must be bound
// before it can be read.
extern char** environ;

namespace tavik {
namespace {

constexpr const char* kChromium = "/usr/bin/chromium";

class Dashboard : public ::testing::Test {
protected:
    // A failed ASSERT_ ends SetUp at that line and the test body is skipped, but TearDown still
    // runs, so it must cope with a half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(postgres_.Error().empty()) << postgres_.Error();
        ASSERT_TRUE(postgres_.CreateDatabase("line"));
        std::string error;
        writer_ = RecordStore::Open(postgres_.Url("line"), error);
        ASSERT_TRUE(writer_) << error;
        // Saved oldest first, so SN03's failure goes in before its passing retest; first-pass
        // yield depends on that order.
        for (const UnitRecord& r : test::LineRecords())
            ASSERT_TRUE(writer_->Save(r, error)) << error;
        // GRANT ON ALL TABLES covers just the tables that exist at that moment, so it has to
        // follow the saves.
        ASSERT_TRUE(Sql("CREATE ROLE viewer LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO viewer"));
        std::string url = postgres_.Url("line");
        // The 6 is the length of "tavik@". The writer keeps the original role; the server gets
        // this one.
        url.replace(url.find("tavik@"), 6, "viewer@");
        // The 5 comes back as the page's refresh interval, which the first test looks for.
        server_ = std::make_unique<ReportServer>(url, 5);
        // Port 0 lets the system pick a free port. Binding here and not in the thread means a
        // failure is reported by SetUp and Port() is known before the first request.
        ASSERT_TRUE(server_->Bind("127.0.0.1", 0, error)) << error;
        serving_ = std::thread([this] { server_->Run(); });
        base_ = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/";
    }

    // The thread is not joinable if SetUp stopped early, and server_ may then be null. Otherwise
    // Stop comes first, because join waits for Run to return, and destroying a thread that is
    // still joinable ends the whole process.
    void TearDown() override
    {
        if (serving_.joinable()) {
            server_->Stop();
            serving_.join();
        }
    }

    // Runs SQL on a connection of its own. A failed connection needs no separate check: libpq
    // reports a null result as a fatal error, so the answer is false.
    bool Sql(const std::string& sql)
    {
        PGconn* conn = PQconnectdb(postgres_.Conninfo("line").c_str());
        // With two statements in one string PQexec stops at the first error and returns the last
        // result, so one status covers both.
        PGresult* res = PQexec(conn, sql.c_str());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
        PQfinish(conn);
        return ok;
    }

    // Headless Chromium with a profile of its own, bounded in time.
    test::ProgramRun Chromium(std::vector<std::string> args)
    {
        // EXPECT_ and not ASSERT_, which cannot be used in a function that returns a value.
        EXPECT_TRUE(std::filesystem::exists(kChromium)) << "no Chromium: scripts/install-deps installs it";
        // Must outlive the browser run; it is removed when this function returns.
        TempDir profile;
        // --disable-dev-shm-usage moves shared memory off /dev/shm, which is often too small in
        // containers.
        std::vector<std::string> argv
            = { kChromium, "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                  "--disable-dev-shm-usage", "--hide-scrollbars", "--user-data-dir=" + profile.Path() };
        // Its sandbox refuses to run as root; a test machine's CI does.
        if (::geteuid() == 0)
            argv.push_back("--no-sandbox");
        argv.insert(argv.end(), args.begin(), args.end());
        test::ProgramOptions options;
        options.timeout = std::chrono::seconds(90);
        test::ProgramRun run = test::RunProgram(argv, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run;
    }

    // This is the browser's own serialisation of the loaded page, not the bytes sent, so expected
    // strings must be written the way Chromium prints them.
    std::string Dom(const std::string& path) { return Chromium({ "--dump-dom", base_ + path }).out; }

    using TempDir = test::TempDir;
    // Declared first and so destroyed last, after the store and the server that use it.
    test::PostgresServer postgres_;
    std::unique_ptr<RecordStore> writer_;
    std::unique_ptr<ReportServer> server_;
    std::thread serving_;
    std::string base_;
};

TEST_F(Dashboard, ShowsTheLineInABrowserWithWhatTheFloorTypedAsText)
{
    const std::string dom = Dom("");
    // 16 of 20 units passed at the first attempt; SN03, SN07, SN11 and SN15 did not.
    EXPECT_NE(dom.find("id=\"first-pass-yield\">80.0 %<"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find("id=\"final-yield\">95.0 %<"), std::string::npos);
    // Failures are counted per record, not per unit: SN03 once and SN11 twice.
    EXPECT_NE(dom.find("<tr class=\"pareto-item\"><td>keys</td><td class=\"n\">3</td>"), std::string::npos)
        << "keys leads the failed items";
    // SN19 is index 22: 08:00 plus 110 minutes is 09:50, and 0.25 + 0.02 x 6 is 0.37, above the
    // upper control limit of 0.2955.
    EXPECT_NE(dom.find("<li class=\"rule-flag\">SN19 (2026-12-15T09:50:00.000Z, st-1): 0.37 mm — rule 1: beyond 3σ"),
        std::string::npos)
        << "the drift is flagged";
    EXPECT_NE(dom.find("http-equiv=\"refresh\" content=\"5\""), std::string::npos);
    // The hostile serial is text in the page; no script element was made of it.
    EXPECT_NE(dom.find(">&lt;script&gt;alert(1)&lt;/script&gt;</a>"), std::string::npos);
    EXPECT_EQ(dom.find("<script"), std::string::npos);

    // A station's link filters the page; the serial opens its record.
    EXPECT_NE(Dom("?station=st-1").find("id=\"first-pass-yield\">72.7 %<"), std::string::npos);
    const std::string unit = Dom("unit?serial=" + UrlEncode(test::kHostileSerial));
    EXPECT_NE(unit.find("<h1>Unit &lt;script&gt;alert(1)&lt;/script&gt;</h1>"), std::string::npos) << unit;
    EXPECT_EQ(unit.find("<script"), std::string::npos);

    // For a person to look at: kept in the test's working folder.
    const std::string png = std::filesystem::absolute("dashboard.png").string();
    // Otherwise a picture left by an earlier run could satisfy the checks below.
    std::filesystem::remove(png);
    Chromium({ "--window-size=1200,2800", "--screenshot=" + png, base_ });
    std::ifstream file(png, std::ios::binary);
    char magic[8] = {};
    file.read(magic, sizeof magic);
    // A PNG file starts with one non-text byte and then these three letters, hence the offset of
    // 1.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(png), 50'000u) << "an empty page";
}

TEST_F(Dashboard, ARecordAStationAddsAppearsOnTheNextRefresh)
{
    // Loading the page before the save proves that the later count is read afresh and not kept
    // from an earlier request.
    EXPECT_NE(Dom("").find("id=\"units\">20<"), std::string::npos);
    UnitRecord added = test::LineRecord(24, "SN-NEW", "st-2", "fail", "pressure", 0.41);
    // Replaces the fixed 10:00 that index 24 gives, so the record falls within the last 8 hours.
    added.endedAt = IsoTimeNowUtc();
    std::string error;
    ASSERT_TRUE(writer_->Save(added, error)) << error;
    // What the page's refresh asks for, and what the "last 8 h" link shows.
    const std::string dom = Dom("");
    EXPECT_NE(dom.find("id=\"units\">21<"), std::string::npos);
    EXPECT_NE(dom.find(">SN-NEW</a>"), std::string::npos);
    const std::string recent = Dom("?hours=8");
    EXPECT_NE(recent.find("id=\"units\">1<"), std::string::npos) << recent.substr(0, 3000);
    EXPECT_NE(recent.find("<tr class=\"pareto-item\"><td>pressure</td>"), std::string::npos);
}

TEST_F(Dashboard, OnlyReadsAndRefusesQueriesItDoesNotKnow)
{
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    // The path is a valid page, so the method alone is the reason for the refusal.
    for (const char* method : { "POST", "PUT", "DELETE", "PATCH" }) {
        SCOPED_TRACE(method);
        httplib::Request req;
        req.method = method;
        req.path = "/";
        req.body = "serial=x";
        const httplib::Result res = client.send(req);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 405);
        EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
    }
    const httplib::Result head = client.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // In turn: an unknown key, a zero, a number not in plain digits, a word for a time, a repeated
    // key, and a serial that is absent or empty.
    for (const char* path : { "/?bogus=1", "/?hours=0", "/?hours=1e3", "/?since=tomorrow", "/?station=a&station=b",
             "/unit", "/unit?serial=" }) {
        SCOPED_TRACE(path);
        const httplib::Result res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    }
    const httplib::Result json = client.Get("/report.json?station=st-2");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, 200);
    EXPECT_NE(json->body.find("\"records\":13"), std::string::npos);
    std::vector<UnitRecord> all;
    std::string error;
    ASSERT_TRUE(writer_->List(all, 0, error)) << error;
    // Read through the writer, where a limit of 0 returns the full list.
    EXPECT_EQ(all.size(), 24u) << "the dashboard wrote to the records";
}

// tavik-qc serve itself: it says where it listens, serves, and ends cleanly on SIGTERM.
TEST_F(Dashboard, TheServeCommandStopsCleanlyOnSigterm)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = TAVIK_QC_PATH;
    std::string url = postgres_.Url("line");
    std::vector<std::string> args = { program, "serve", "--records", url, "--listen", "127.0.0.1:0" };
    // These pointers refer into args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report through errno.
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The first line names the port; bounded, so a server that never says it fails the test.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p { out[0], POLLIN, 0 };
        // The short wait brings the loop back to its deadline check even when the child prints
        // nothing.
        if (::poll(&p, 1, 100) > 0) {
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            // Zero means the child's output has closed; that can be seen because the parent closed
            // its own write end above.
            if (n <= 0)
                break;
            line.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    const std::size_t at = line.find("http://127.0.0.1:");
    EXPECT_NE(at, std::string::npos) << line;
    // A test and not an ASSERT_, so that a missing address still lets the child be stopped below.
    if (at != std::string::npos) {
        httplib::Client client("127.0.0.1", std::stoi(line.substr(at + 17)));
        client.set_read_timeout(30);
        const httplib::Result res = client.Get("/");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    bool ended = false;
    // 1000 tries 10 ms apart make the 10 s. WNOHANG returns 0 while the child runs and its pid
    // once it has ended.
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "serve did not end within 10 s of SIGTERM";
    }
    // Unhandled, SIGTERM would kill the process and this would be false, so it shows that the
    // program catches the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "serve died of a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace tavik
