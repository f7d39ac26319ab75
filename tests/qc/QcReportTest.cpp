// tavik-qc report and the filters of records, in-process, on a fixed SQLite line.
#include "tests/qc/LineRecords.h"
#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordStore.h"
#include "qctool/QcToolCommands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavik {
namespace {

using test::TempDir;

// Exit status and output streams of one run. The two streams are kept apart so that a test can
// tell a message on err from report text on out.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test has its own temporary folder and a freshly filled SQLite store in it, so the expected
// counts hold in whatever order the tests run.
class QcReport : public ::testing::Test {
protected:
    // The data directory is redirected first, so the tool's default store and queues are not the
    // user's own. The store is a local and is closed when this returns; the tool then opens the
    // file again by its path. If an assertion fails here, the test body does not run on a
    // half-filled store.
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
        std::string error;
        auto store = RecordStore::Open(db_, error);
        ASSERT_TRUE(store) << error;
        for (const UnitRecord& r : test::LineRecords())
            ASSERT_TRUE(store->Save(r, error)) << error;
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    ToolRun Tool(std::vector<std::string> args)
    {
        std::ostringstream out;
        std::ostringstream err;
        ToolRun r;
        r.status = RunQcTool(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // Appends the filters to a JSON report and parses the output. Exceptions are switched off in
    // the parser: text that is not JSON gives a discarded value, which a caller can test with
    // is_discarded(). The status is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    nlohmann::json Json(std::vector<std::string> filters)
    {
        std::vector<std::string> args = { "report", "--records", db_, "--json" };
        args.insert(args.end(), filters.begin(), filters.end());
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, kQcPass) << run.err;
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    TempDir dir_;
    // Initialised from dir_, so it must stay declared after it.
    std::string db_ = dir_ / "line.sqlite";
};

// The figures follow from 24 records of 20 units: 24 - 20 = 4 retests, 16 of 20 units passed at
// their first test (0.8) and 19 of 20 passed in the end (0.95).
TEST_F(QcReport, JsonHasTheYieldsTheParetoAndTheDriftFlagged)
{
    const nlohmann::json j = Json({});
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["units"], 20);
    EXPECT_EQ(j["records"], 24);
    EXPECT_EQ(j["retests"], 4);
    EXPECT_DOUBLE_EQ(j["first_pass_yield"].get<double>(), 0.8);
    EXPECT_DOUBLE_EQ(j["final_yield"].get<double>(), 0.95);
    EXPECT_EQ(j["pareto"][0]["item"], "keys");
    EXPECT_EQ(j["pareto"][0]["count"], 3);
    EXPECT_EQ(j["stations"].size(), 2u);
    EXPECT_EQ(j["hours"][1]["hour"], "2026-12-15T09");
    const nlohmann::json& lin = j["measurements"][0];
    EXPECT_EQ(lin["name"], "linearity");
    // A limit that is not set is null in the JSON, not 0, which a reader could take for a real
    // limit. Cp compares the spread with the distance between two limits, so it has no value here
    // either.
    EXPECT_TRUE(lin["lower"].is_null());
    EXPECT_TRUE(lin["cp"].is_null()) << "one limit: no Cp";
    EXPECT_EQ(lin["control_chart"]["flagged"].get<int>() > 0, true);
    // Index 23 is the 24th point. It breaks four rules at once, and the report lists each of them,
    // not just the first one found.
    EXPECT_EQ(lin["control_chart"]["points"][23]["rules"], nlohmann::json({ 1, 2, 3, 4 }));
    EXPECT_EQ(lin["control_chart"]["points"][23]["serial"], test::kHostileSerial);
}

TEST_F(QcReport, FiltersNarrowTheReportAndTheRecordsListing)
{
    struct Case {
        std::vector<std::string> filters;
        int records;
        int units;
    };
    // The two cuts at 09:00 split the 24 records into 12 and 12, so a record is counted on one
    // side of the instant and not on both. An --until that is a bare date runs to the end of that
    // day. Filters given together must all match. A profile without records gives a report of
    // zeros, and Json still expects the passing status for it.
    const std::vector<Case> cases = {
        { { "--station", "st-2" }, 13, 13 },
        { { "--since", "2026-12-15T09:00" }, 12, 10 },
        { { "--until", "2026-12-15T09:00Z" }, 12, 10 },
        { { "--since", "2026-12-15", "--until", "2026-12-15" }, 24, 20 }, // the whole day
        { { "--operator", "ann", "--since", "2026-12-15T09:30" }, 3, 3 },
        { { "--serial", "SN11" }, 2, 1 },
        { { "--profile", "T-2" }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.filters));
        const nlohmann::json j = Json(c.filters);
        EXPECT_EQ(j["records"], c.records);
        EXPECT_EQ(j["units"], c.units);
    }
    // The listing takes the same filters as the report. With both applied one record is left, so
    // the other station's name must not appear anywhere in the output.
    const ToolRun listed = Tool({ "records", "--records", db_, "--station", "st-1", "--serial", "SN07" });
    EXPECT_EQ(listed.status, kQcPass) << listed.err;
    EXPECT_NE(listed.out.find("SN07  fail  st-1"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("st-2"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("1 units (1 records"), std::string::npos) << listed.out;
}

TEST_F(QcReport, HtmlIsOneSelfContainedPageWithEverythingEscaped)
{
    const std::string page = dir_ / "line.html";
    const ToolRun run = Tool({ "report", "--records", db_, "--html", page, "--station", "st-2" });
    ASSERT_EQ(run.status, kQcPass) << run.err;
    std::ifstream file(page);
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 84.6 % is 11 of the 13 units of st-2. The whole line would show 80 %, so this also proves
    // that the filter is applied before the yield is worked out.
    EXPECT_NE(html.find("<span class=\"v bad\" id=\"first-pass-yield\">84.6 %</span>"), std::string::npos);
    EXPECT_NE(html.find("station st-2"), std::string::npos) << "the filter is stated";
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("rule 4: 8 in a row on one side"), std::string::npos);
    // The escaped text has to be present: a page that simply left the record out would also pass
    // the search for "<script" below.
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // Nothing runs and nothing is fetched: no script, no external file, no live refresh.
    for (const char* absent : { "<script", "src=", "<link", "http-equiv", "href=\"/" })
        EXPECT_EQ(html.find(absent), std::string::npos) << absent;
    // A ".part" file left beside the finished page would be a working copy that was never moved or
    // removed.
    EXPECT_FALSE(std::filesystem::exists(page + ".part"));
}

TEST_F(QcReport, CsvIsOneRowPerRecordWithItsMeasurements)
{
    const ToolRun run = Tool({ "report", "--records", db_, "--csv", "--serial", "SN03" });
    ASSERT_EQ(run.status, kQcPass) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // The header and two records: SN03 failed on its keys and passed later, and the later record
    // comes first.
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_NE(rows[0].find(",linearity,linearity result,report-rate-hover,"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find(",SN03,pass,"), std::string::npos) << "newest first: " << rows[1];
    EXPECT_NE(rows[2].find(",SN03,fail,keys,"), std::string::npos) << rows[2];
}

TEST_F(QcReport, WrongOptionsAndUnreadableRecordsAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string missing = dir_ / "missing.sqlite";
    // A records file missing from an existing folder counts as an unavailable store, while a
    // missing folder counts as a wrong option, so the two have different statuses. The pair of
    // times is refused because 09:00 lies before 10:00, although each is valid by itself.
    const std::vector<Case> cases = {
        { { "report", "--records", db_ }, kQcBadInput, "one of --html FILE, --json or --csv" },
        { { "report", "--records", db_, "--json", "--csv" }, kQcBadInput, "one of" },
        { { "report", "--records", db_, "--json", "--since", "yesterday" }, kQcBadInput, "--since: 'yesterday'" },
        { { "report", "--json", "--since", "2026-12-15T10:00", "--until", "2026-12-15T09:00" }, kQcBadInput,
            "--until must come after --since" },
        { { "records", "--until", "2026-13-01" }, kQcBadInput, "not a valid date" },
        { { "report", "--json", "--listen", "127.0.0.1:1" }, kQcBadInput, "unknown option --listen" },
        { { "serve", "--listen", "localhost" }, kQcBadInput, "not ADDRESS:PORT" },
        { { "serve", "--listen", "127.0.0.1:99999" }, kQcBadInput, "not a port" },
        { { "serve", "--station", "st-1" }, kQcBadInput, "--station does not apply to serve" },
        { { "report", "--records", missing, "--json" }, kQcRecordsUnavailable, "cannot open the records file" },
        { { "report", "--records", dir_ / "nofolder/x.sqlite", "--csv" }, kQcBadInput, "does not exist" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a report created a records file";
}

} // namespace
} // namespace tavik
