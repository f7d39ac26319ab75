/*
 * Runs the tavik-qc commands learn, check and records in-process and checks their exit status,
 * output and messages. The fixture points the data directory at a fresh folder, and the tests work
 * through files in it: learn prints a profile, the test saves it, check judges a recording by it
 * and stores the result, and records lists what was stored. The runs of one test share that
 * folder, so attempt counts and the local queue carry over from call to call and the order of the
 * calls matters. Refused commands are covered as well, with what they must say and what they must
 * leave untouched.
 */
#include "tests/qc/RecordTestSupport.h"

#include "qctool/QcToolCommands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavik {
namespace {

using test::TempDir;

// The path is built from a macro the build supplies; wrapping it in std::string makes the + a
// string concatenation.
const std::string kData = std::string(TAVIK_TEST_DATA) + "/qc/";

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// tavik-qc in-process, with its data directory (default store, local queues) in a fresh folder.
class QcTool : public ::testing::Test {
protected:
    // Set before any command runs, because the tool finds its default store and its queues through
    // this variable. It belongs to the whole process, so TearDown removes it again.
    void SetUp() override { ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // The arguments are those after the program name, so an empty list stands for a call without a
    // command.
    ToolRun Tool(const std::vector<std::string>& args)
    {
        std::ostringstream out;
        std::ostringstream err;
        ToolRun r;
        r.status = RunQcTool(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // Replaces a file of the same name. The temporary stream is closed at the end of its
    // statement, so the file is complete before its path is handed to a command. Binary mode keeps
    // the bytes exactly as given.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The golden unit's profile, learned once per test.
    std::string Profile()
    {
        // A failed learn is reported with EXPECT, as this function returns a value, so the test
        // goes on with whatever was printed.
        const ToolRun learned = Tool({ "learn", kData + "golden.hid" });
        EXPECT_EQ(learned.status, kQcPass) << learned.err;
        return Write("profile.json", learned.out);
    }

    TempDir dir_;
};

// No --records is given to check or to records, so both must arrive at the same default file,
// tavik/qc.sqlite below the data directory, for the listing to find the unit.
TEST_F(QcTool, GoodUnitPassesAndIsListedFromTheDefaultStore)
{
    const std::string profile = Profile();
    const ToolRun check
        = Tool({ "check", "--profile", profile, kData + "good.hid", "--station", "line-1/st-3", "--operator", "Ann" });
    ASSERT_EQ(check.status, kQcPass) << check.out << check.err;
    const auto j = nlohmann::json::parse(check.out);
    EXPECT_EQ(j["verdict"], "pass");
    EXPECT_TRUE(j["failed"].empty());
    ASSERT_EQ(j["items"].size(), 11u);
    for (const auto& item : j["items"])
        EXPECT_EQ(item["result"], "pass") << item.dump();
    // No --serial was given, so this one comes from the recording itself.
    EXPECT_EQ(j["serial"], "SIM0120-000001");
    EXPECT_EQ(j["product_id"], "0120");
    EXPECT_EQ(j["station"], "line-1/st-3");
    EXPECT_EQ(j["operator"], "Ann");
    EXPECT_EQ(j["saved"], true);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "tavik/qc.sqlite"));

    const ToolRun records = Tool({ "records" });
    ASSERT_EQ(records.status, kQcPass) << records.err;
    EXPECT_NE(records.out.find("SIM0120-000001  pass  line-1/st-3  Ann"), std::string::npos) << records.out;
    // One record of one unit leaves no retests, and with a single passing test the first-pass and
    // final yields are both 1 of 1.
    EXPECT_NE(records.out.find("1 units (1 records, 0 retests): 1 passed, 0 failed, 0 incomplete"), std::string::npos)
        << records.out;
    EXPECT_NE(records.out.find("first-pass yield 100.0 %, final yield 100.0 %"), std::string::npos) << records.out;

    const ToolRun csv = Tool({ "records", "--csv" });
    ASSERT_EQ(csv.status, kQcPass) << csv.err;
    // rfind with start 0 can match only at the very beginning, so this is a prefix test: the
    // header must be the first thing on standard output, with no summary before it.
    EXPECT_EQ(csv.out.rfind("ended_at,started_at,serial,verdict,", 0), 0u) << csv.out;
    // The empty field after "pass" is the list of failed items, which a passing unit leaves blank.
    // The column stays, so the later ones do not shift.
    EXPECT_NE(csv.out.find(",SIM0120-000001,pass,,6c1e,0120,"), std::string::npos) << csv.out;
    // Attempt 1, the serial the unit states, the profile's hash, no stalls; then the figures
    // every unit gets (pressure reached, report rates) with their results.
    EXPECT_NE(
        csv.out.find(",1,SIM0120-000001," + j["profile_hash"].get<std::string>() + ",0,0,98.74"), std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("pressure-reached,pressure-reached result,report-rate-hover"), std::string::npos);
    EXPECT_NE(csv.err.find("final yield 100.0 %"), std::string::npos) << csv.err; // the CSV stays pure
}

// A unit that sent a report every 5 ms, keys and wheel included, passes the profile learned from it.
TEST_F(QcTool, LearnThenCheckOnTheSameRecordingPasses)
{
    // Both recordings go through the same file name; the second profile replaces the first. The
    // trace names the recording when an expectation fails.
    for (const char* recording : { "good.hid", "golden.hid" }) {
        SCOPED_TRACE(recording);
        const ToolRun learned = Tool({ "learn", kData + recording });
        ASSERT_EQ(learned.status, kQcPass) << learned.err;
        const std::string profile = Write("own.json", learned.out);
        const ToolRun check = Tool({ "check", "--profile", profile, kData + recording });
        EXPECT_EQ(check.status, kQcPass) << check.out << check.err;
    }
}

// Learning from a unit that did not pass the model's profile is refused unless forced, and a
// forced profile says what it left out.
TEST_F(QcTool, LearningFromAUnitThatFailsIsRefusedUnlessForced)
{
    auto model = nlohmann::json::parse(std::ifstream(Profile()));
    // A ninth key makes a good recording fail on one known item, so the refusal and the later
    // leftOut list have exactly one cause.
    model["keys"].push_back(9); // the unit has eight
    const std::string nine = Write("nine.json", model.dump());

    const ToolRun refused = Tool({ "learn", kData + "good.hid", "--profile", nine });
    EXPECT_EQ(refused.status, kQcFail);
    // Standard output must stay empty on a refusal: a caller that redirects it into a file would
    // otherwise keep a profile of a failed unit.
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("not learning from a unit that did not pass"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("keys not reached"), std::string::npos) << refused.err;

    const ToolRun forced = Tool({ "learn", kData + "good.hid", "--profile", nine, "--force" });
    ASSERT_EQ(forced.status, kQcPass) << forced.err;
    const auto j = nlohmann::json::parse(forced.out);
    // Forcing does not turn the verdict into a pass. The new profile carries the failure and its
    // reason along, so that whoever uses it can see what it was learned from.
    EXPECT_EQ(j["learnedFrom"]["verdict"], "fail");
    ASSERT_EQ(j["learnedFrom"]["leftOut"].size(), 1u);
    EXPECT_EQ(j["learnedFrom"]["leftOut"][0].get<std::string>().rfind("keys not reached", 0), 0u) << j.dump();
}

// A serial that failed its allowed attempts is refused before it is tested again, and a
// scanned serial that breaks the profile's pattern is refused as a wrong option.
TEST_F(QcTool, SerialsAreCheckedAgainstThePatternAndTheirAttempts)
{
    auto model = nlohmann::json::parse(std::ifstream(Profile()));
    model["maxAttempts"] = 2;
    model["serialPattern"] = "SIM[0-9]{4}-[0-9]{6}";
    const std::string profile = Write("two.json", model.dump());
    const std::string good = kData + "good.hid";

    // The scanned serial has no "SIM" prefix and four digits in all, so it cannot match. This is
    // an input error and not a failed unit, hence the different status from the attempt limit
    // below.
    const ToolRun pattern = Tool({ "check", "--profile", profile, "--serial", "SN4711", good });
    EXPECT_EQ(pattern.status, kQcBadInput);
    EXPECT_NE(pattern.err.find("does not match the profile's pattern"), std::string::npos) << pattern.err;

    // Passing tests use up attempts as well: these two both pass, and with maxAttempts at 2 they
    // leave none. No serial is given on the command line, so the one stated in the recording is
    // counted.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const ToolRun check = Tool({ "check", "--profile", profile, good });
        ASSERT_EQ(check.status, kQcPass) << check.err;
        EXPECT_EQ(nlohmann::json::parse(check.out)["attempt"], attempt);
    }
    // The limit is met when the stored count, 2, has reached the allowed 2. The refusal comes
    // before the test, so no result is printed that could be taken for a verdict.
    const ToolRun third = Tool({ "check", "--profile", profile, good });
    EXPECT_EQ(third.status, kQcFail);
    EXPECT_NE(third.err.find("has been tested 2 times; the profile allows 2"), std::string::npos) << third.err;
    EXPECT_TRUE(third.out.empty());
}

TEST_F(QcTool, UsageAndUnreadableInputExitTwoWithAMessage)
{
    const std::string profile = Profile();
    const std::string good = kData + "good.hid";
    // The first three lines are well formed and the fourth is not, so the message can be checked
    // for the right line number.
    const std::string malformed = Write("bad.hid", "D: 0\nI: 3 6c1e 0120\nE: 0.000000 2 02 A0\nE: what\n");
    const std::string notJson = Write("bad.json", "{\"keys\": [1, ");
    // Only the key number is changed in an otherwise valid profile, so the range check is what
    // refuses it. 40 lies outside 1 to 32.
    auto withKey40 = nlohmann::json::parse(std::ifstream(profile));
    withKey40["keys"] = { 40 };
    const std::string badKey = Write("key.json", withKey40.dump());
    const std::string silent = Write("silent.json", "{}");
    const std::string big = Write("big.json", "");
    // 2 << 20 bytes are 2 MiB. Growing the file by resizing saves building a string of that size.
    std::filesystem::resize_file(big, 2 << 20);
#ifndef _WIN32 // no named pipe takes a file's name on Windows
    // Opening a named pipe for reading normally waits for a writer, and there is none here. The
    // tool has to look at the kind of file first, or this test would hang instead of failing.
    const std::string fifo = dir_ / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    // Each message is only a part of what is printed. The last case also checks that a refused URL
    // is quoted with its password masked, since even an error about an unknown option shows the
    // URL.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        { {}, "no command" },
        { { "judge", good }, "unknown command 'judge'" },
        { { "check", good }, "needs --profile" },
        { { "check", "--profile" }, "--profile needs a value" },
        { { "learn" }, "needs a RECORDING" },
        { { "learn", good, good }, "unexpected argument" },
        { { "learn", good, "--records", "x.sqlite" }, "--records does not apply to learn" },
        { { "records", "--fast" }, "unknown option --fast" },
        { { "learn", dir_ / "missing.hid" }, "cannot open recording" },
        { { "check", "--profile", profile, malformed }, "line 4" },
        { { "check", "--profile", notJson, good }, "not valid JSON" },
        { { "check", "--profile", badKey, good }, "numbered 1 to 32" },
        { { "check", "--profile", silent, good }, "\"identity\" is missing" },
        { { "check", "--profile", dir_ / "missing.json", good }, "cannot open profile" },
        { { "check", "--profile", dir_.Path(), good }, "is a folder, not a profile file" },
#ifndef _WIN32
        { { "check", "--profile", fifo, good }, "is a named pipe (FIFO), not a profile file" },
#endif
        { { "check", "--profile", big, good }, "too large to be a profile" },
        { { "records", "--records", "mysql://x" }, "unknown kind of records database 'mysql:'" },
        { { "check", "--profile", profile, good, "--records", dir_ / "no-such-folder/qc.sqlite" },
            "no-such-folder/qc.sqlite does not exist" },
        { { "records", "--records", "postgresql://qc:s3cret@db/qc?colour=blue" }, "postgresql://qc:***@db" },
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, kQcBadInput) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.message << ": " << r.out;
    }
    // Nothing was checked, so nothing was stored, and no file or folder was made for a bad URL.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "tavik/qc.sqlite"));
    // A URL of an unknown kind must not be taken for a relative file path, which would leave a
    // folder named "mysql:" in the working directory.
    EXPECT_FALSE(std::filesystem::exists("mysql:"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-folder"));
}

TEST_F(QcTool, UnreachableStoreKeepsTheVerdictLocallyUntilItCanBeWritten)
{
    const std::string profile = Profile();
    // Something that is not a database where the records file should be: it cannot be written.
    const std::string url = Write("qc.sqlite", std::string(4096, 'x'));

    const ToolRun check = Tool({ "check", "--profile", profile, kData + "good.hid", "--records", url });
    EXPECT_EQ(check.status, kQcPass) << check.err; // the unit's verdict stands
    const auto j = nlohmann::json::parse(check.out);
    // The verdict and the saving are reported separately: the exit status speaks for the unit,
    // while saved and pending tell the station that one record still waits.
    EXPECT_EQ(j["saved"], false);
    EXPECT_EQ(j["pending"], 1);
    EXPECT_NE(check.err.find("NOT saved"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("kept locally"), std::string::npos) << check.err;

    // The record waits in a queue below the data directory, so this separate run finds it again.
    // Unlike check, a listing has nothing to offer without its database and therefore fails.
    const ToolRun down = Tool({ "records", "--records", url });
    EXPECT_EQ(down.status, kQcRecordsUnavailable);
    EXPECT_NE(down.err.find("1 records wait in the local queue for this database, NOT saved: cannot use the records "
                            "file "
                  + url + ": file is not a database"),
        std::string::npos)
        << down.err;

    // The store becomes reachable: the waiting record is written before the listing.
    std::filesystem::remove(url);
    // The same URL is used again because the queue belongs to that database. With the bad file
    // gone, a new store is created in its place and the queued record appears in the listing.
    const ToolRun up = Tool({ "records", "--records", url });
    ASSERT_EQ(up.status, kQcPass) << up.err;
    EXPECT_NE(up.out.find("SIM0120-000001  pass"), std::string::npos) << up.out;
    EXPECT_EQ(up.out.find("wait in the local queue"), std::string::npos) << up.out;
}

TEST_F(QcTool, UnreachableServerIsNamedWithoutItsPassword)
{
    if (!test::kBuiltWithPostgres)
        GTEST_SKIP() << "built without PostgreSQL records";
    const std::string profile = Profile();
    // The host part is empty and the host parameter names a folder that does not exist, so libpq
    // looks for a Unix socket there and fails at once, without any network.
    const std::string url = "postgresql://qc:s3cret@/qc?host=" + (dir_ / "no-server");
    const ToolRun check = Tool({ "check", "--profile", profile, kData + "good.hid", "--records", url });
    EXPECT_EQ(check.status, kQcPass);
    EXPECT_EQ(nlohmann::json::parse(check.out)["saved"], false);
    EXPECT_NE(check.err.find("cannot reach the records database"), std::string::npos) << check.err;
    // Both streams are searched together, as the URL could slip into the result as easily as into
    // the error message.
    EXPECT_EQ((check.out + check.err).find("s3cret"), std::string::npos) << check.out << check.err;
}

} // namespace
} // namespace tavik
