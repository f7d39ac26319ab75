#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordSummary.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

using test::SampleRecord;

TEST(RecordSummary, CountsUnitsByVerdictAndTheMostFrequentFailures)
{
    std::vector<UnitRecord> records
        = { SampleRecord("A"), SampleRecord("B", "fail"), SampleRecord("C", "fail"), SampleRecord("D", "incomplete") };
    records[2].items.push_back({ "gaps", ItemStatus::Fail, "1 gaps", "none" });
    records[3].items.push_back({ "gaps", ItemStatus::Fail, "1 gaps", "none" });
    records[3].items.push_back({ "corners", ItemStatus::NotReached, "", "" }); // counts against the unit too
    const RecordSummary s = Summarize(records);
    EXPECT_EQ(s.units, 4);
    EXPECT_EQ(s.records, 4);
    EXPECT_EQ(s.retests, 0);
    EXPECT_EQ(s.passed, 1);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(s.incomplete, 1);
    EXPECT_DOUBLE_EQ(s.finalYield, 0.25);
    const std::vector<std::pair<std::string, int>> expected = { { "keys", 3 }, { "gaps", 2 }, { "corners", 1 } };
    EXPECT_EQ(s.failedItems, expected);
    EXPECT_DOUBLE_EQ(Summarize({}).finalYield, 0.0);
}

// A retested serial is one unit, judged first by its first attempt and finally by its latest;
// records without a serial are units of their own. Records come newest first, as listed.
TEST(RecordSummary, RetestsAreOneUnitWithAFirstAndAFinalResult)
{
    auto rec = [](const std::string& serial, const std::string& verdict, int attempt) {
        UnitRecord r = SampleRecord(serial, verdict, "2026-12-15T1" + std::to_string(attempt) + ":00:00.000Z");
        r.attempt = attempt;
        return r;
    };
    const struct {
        const char* name;
        std::vector<UnitRecord> records;
        int units, retests, passed, failed;
        double firstPass, final;
    } cases[] = {
        { "fixed on retest", { rec("A", "pass", 2), rec("A", "fail", 1) }, 1, 1, 1, 0, 0.0, 1.0 },
        { "broke on retest", { rec("A", "fail", 2), rec("A", "pass", 1) }, 1, 1, 0, 1, 1.0, 0.0 },
        { "no serial: each its own", { rec("", "pass", 1), rec("", "fail", 1) }, 2, 0, 1, 1, 0.5, 0.5 },
        { "mixed",
            { rec("A", "pass", 3), rec("B", "pass", 1), rec("A", "fail", 2), rec("", "fail", 1), rec("A", "fail", 1) },
            3, 2, 2, 1, 1.0 / 3, 2.0 / 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordSummary s = Summarize(c.records);
        EXPECT_EQ(s.records, static_cast<int>(c.records.size()));
        EXPECT_EQ(s.units, c.units);
        EXPECT_EQ(s.retests, c.retests);
        EXPECT_EQ(s.passed, c.passed);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_DOUBLE_EQ(s.firstPassYield, c.firstPass);
        EXPECT_DOUBLE_EQ(s.finalYield, c.final);
    }

    // One serial tested 108 times, the last time passing: one unit, 107 retests.
    std::vector<UnitRecord> many;
    for (int a = 108; a >= 1; --a) {
        many.push_back(SampleRecord("SN-1", a == 108 ? "pass" : "fail"));
        many.back().attempt = a;
    }
    const RecordSummary s = Summarize(many);
    EXPECT_EQ(s.units, 1);
    EXPECT_EQ(s.retests, 107);
    EXPECT_DOUBLE_EQ(s.firstPassYield, 0.0);
    EXPECT_DOUBLE_EQ(s.finalYield, 1.0);
}

TEST(RecordSummary, CsvQuotesWhatNeedsItAndKeepsFormulasAsText)
{
    UnitRecord r = SampleRecord("=HYPERLINK(\"x\")", "fail");
    r.note = "scratch, left edge";
    r.attempt = 2;
    const std::string csv = RecordsToCsv({ r });
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
        "ended_at,started_at,serial,verdict,failed,vendor_id,product_id,product_name,firmware,station,operator,"
        "profile,note,attempt,stated_serial,profile_hash,host_stalls,longest_stall_us,jitter-contact,"
        "jitter-contact result,report-rate-hover,report-rate-hover result,pressure-curve-log-r2,"
        "pressure-curve-log-r2 result");
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"x\"\")\",fail,keys,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"Tablet One \xe2\x80\x93 \"\"quoted\"\"\""), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"scratch, left edge\",2,\"'=HYPERLINK(\"\"x\"\")-stated\",9f86d08"), std::string::npos)
        << csv;
    // Figures in full, with a point whatever the locale; the marginal one is flagged.
    EXPECT_NE(csv.find(",2,5000000000,0.33,marginal,199.7,pass,0.30000000000000004,fail\n"), std::string::npos) << csv;
    // A record without a measurement leaves its columns empty.
    UnitRecord bare = SampleRecord("SN-2");
    bare.measurements.resize(1);
    EXPECT_NE(RecordsToCsv({ r, bare }).find(",0.33,marginal,,,,\n"), std::string::npos);
}

} // namespace
} // namespace tavik
