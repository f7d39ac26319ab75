#include "tests/qc/RecordTestSupport.h"

#include "qc/RecordSummary.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

using test::SampleRecord;

TEST(RecordSummary, CountsUnitsPassRateAndTheMostFrequentFailures)
{
    std::vector<UnitRecord> records
        = { SampleRecord("A"), SampleRecord("B", "fail"), SampleRecord("C", "fail"), SampleRecord("D", "incomplete") };
    records[2].items.push_back({ "gaps", ItemStatus::Fail, "1 gaps", "none" });
    records[3].items.push_back({ "gaps", ItemStatus::Fail, "1 gaps", "none" });
    records[3].items.push_back({ "corners", ItemStatus::Fail, "", "" });
    const RecordSummary s = Summarize(records);
    EXPECT_EQ(s.units, 4);
    EXPECT_EQ(s.passed, 1);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(s.incomplete, 1);
    EXPECT_DOUBLE_EQ(s.passRate, 0.25);
    const std::vector<std::pair<std::string, int>> expected = { { "keys", 3 }, { "gaps", 2 }, { "corners", 1 } };
    EXPECT_EQ(s.failedItems, expected);
    EXPECT_DOUBLE_EQ(Summarize({}).passRate, 0.0);
}

TEST(RecordSummary, CsvQuotesWhatNeedsItAndKeepsFormulasAsText)
{
    UnitRecord r = SampleRecord("=HYPERLINK(\"x\")", "fail");
    r.note = "scratch, left edge";
    const std::string csv = RecordsToCsv({ r });
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
        "ended_at,started_at,serial,verdict,failed,vendor_id,product_id,product_name,firmware,station,operator,"
        "profile,note");
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"x\"\")\",fail,keys,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"Tablet One \xe2\x80\x93 \"\"quoted\"\"\""), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"scratch, left edge\"\n"), std::string::npos) << csv;
}

} // namespace
} // namespace tavik
