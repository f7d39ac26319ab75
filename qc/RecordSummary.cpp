#include "qc/RecordSummary.h"

#include <algorithm>
#include <map>

namespace tavik {

namespace {

std::string CsvField(const std::string& v)
{
    // A leading =, +, - or @ would be run as a formula by a spreadsheet: quote it as text.
    const bool formula = !v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@');
    if (!formula && v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    std::string out = "\"";
    if (formula)
        out += '\'';
    for (char c : v) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

RecordSummary Summarize(const std::vector<UnitRecord>& records)
{
    RecordSummary s;
    std::map<std::string, int> failedItems;
    for (const UnitRecord& r : records) {
        ++s.units;
        if (r.verdict == "pass")
            ++s.passed;
        else if (r.verdict == "fail")
            ++s.failed;
        else
            ++s.incomplete;
        for (const ItemResult& i : r.items) {
            if (i.status == ItemStatus::Fail)
                ++failedItems[i.item];
        }
    }
    s.passRate = s.units > 0 ? static_cast<double>(s.passed) / s.units : 0.0;
    s.failedItems.assign(failedItems.begin(), failedItems.end());
    std::stable_sort(
        s.failedItems.begin(), s.failedItems.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return s;
}

std::string RecordsToCsv(const std::vector<UnitRecord>& records)
{
    std::string out = "ended_at,started_at,serial,verdict,failed,vendor_id,product_id,product_name,firmware,station,"
                      "operator,profile,note\n";
    for (const UnitRecord& r : records) {
        std::string failed;
        for (const ItemResult& i : r.items) {
            if (i.status == ItemStatus::Fail)
                failed += (failed.empty() ? "" : " ") + i.item;
        }
        for (const std::string* f :
            std::initializer_list<const std::string*> { &r.endedAt, &r.startedAt, &r.serial, &r.verdict, &failed,
                &r.vendorId, &r.productId, &r.productName, &r.firmware, &r.station, &r.operatorName, &r.profile }) {
            out += CsvField(*f) + ",";
        }
        out += CsvField(r.note) + "\n";
    }
    return out;
}

} // namespace tavik
