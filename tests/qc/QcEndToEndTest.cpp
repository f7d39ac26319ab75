// tavik-qc on units recorded at test time by tavik --simulate, faulty ones included.

#include "tests/qc/RecordTestSupport.h"

#include "qctool/QcToolCommands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavik {
namespace {

using test::TempDir;

// Starts `tavik` with `args`, its output into `log`; the child's pid, or -1.
pid_t StartTavik(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> all = { TAVIK_PATH };
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(QcEndToEnd, FaultyUnitsRecordedBySimulationFailNamingTheirItem)
{
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    const std::string records = dir / "line.sqlite";

    std::ostringstream profileText;
    std::ostringstream ignored;
    ASSERT_EQ(RunQcTool({ "learn", std::string(TAVIK_TEST_DATA) + "/qc/golden.hid" }, profileText, ignored), kQcPass);
    const std::string profile = dir / "profile.json";
    std::ofstream(profile) << profileText.str();

    // Faster than the golden unit (which passes the rate check), so that the script plays to its end
    // (a stall included) even when the program is slow to start.
    const struct {
        const char* faults;
        const char* item;
        const char* measured; // what the item's figures must show
    } cases[] = {
        { "rate=1000,key-dead=3", "keys", "missing: K3" },
        { "rate=1000,pressure-cap=70", "pressure-range", "highest 5733 " },
        { "rate=1000,stall-ms=400", "gaps", "longest " },
        { "rate=1000,product-id=0x1234", "identity", "product 1234" },
        { "rate=100", "report-rate", "contact " },
        { "rate=1000,barrel-dead=1", "barrel", "missing: B1" },
        { "rate=1000,wheel-dead=down", "wheel", " up, 0 down" },
    };
    // Recorded side by side: the recordings take real time.
    std::vector<pid_t> recorders;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        recorders.push_back(StartTavik(
            { "--simulate", "--sim-fault", cases[i].faults, "--record", dir / (n + ".hid"), "--seconds", "2" },
            dir / (n + ".log")));
        ASSERT_GT(recorders.back(), 0);
    }
    for (std::size_t i = 0; i < recorders.size(); ++i) {
        int status = 0;
        ASSERT_EQ(::waitpid(recorders[i], &status, 0), recorders[i]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << cases[i].faults << ": " << ReadAll(dir / (std::to_string(i) + ".log"));
    }

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunQcTool({ "check", "--profile", profile, dir / (std::to_string(i) + ".hid"), "--records",
                                         records, "--station", "sim" },
            out, err);
        EXPECT_EQ(status, kQcFail) << cases[i].faults << ": " << out.str() << err.str();
        const auto j = nlohmann::json::parse(out.str());
        EXPECT_EQ(j["verdict"], "fail");
        EXPECT_EQ(j["saved"], true) << err.str();
        // Only the named item is certain: a busy machine may add a gap of its own.
        bool named = false;
        for (const auto& f : j["failed"])
            named = named || f == cases[i].item;
        EXPECT_TRUE(named) << cases[i].faults << ": " << j["failed"].dump();
        for (const auto& item : j["items"]) {
            if (item["item"] != cases[i].item)
                continue;
            const std::string measured = item["measured"];
            const std::size_t at = measured.find(cases[i].measured);
            ASSERT_NE(at, std::string::npos) << cases[i].faults << ": " << measured;
            if (std::string(cases[i].item) == "gaps") { // never shorter than the stall
                EXPECT_GE(std::stod(measured.substr(at + 8)), 400.0) << measured;
            }
        }
    }

    std::ostringstream listed;
    std::ostringstream err;
    ASSERT_EQ(RunQcTool({ "records", "--records", records }, listed, err), kQcPass) << err.str();
    // The simulated tablet states one serial: one unit, tested seven times.
    EXPECT_NE(listed.str().find("1 units (7 records, 6 retests): 0 passed, 1 failed, 0 incomplete"), std::string::npos)
        << listed.str();
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace tavik
