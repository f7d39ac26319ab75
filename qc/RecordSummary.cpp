/*
 * Condenses a list of unit records into counts and yields, and writes such a list out as CSV text.
 * Summarize first folds the records that share a serial into one unit, then judges each unit by
 * its first and its latest attempt. RecordsToCsv makes two passes: one to learn which measurement
 * columns are needed, one to write the rows. Both work only on the records passed in and keep
 * nothing between calls.
 */
#include "qc/RecordSummary.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

namespace tavik {

namespace {

std::string CsvField(const std::string& v)
{
    // A leading =, +, - or @ would be run as a formula by a spreadsheet: quote it as text.
    const bool formula = !v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@');
    if (!formula && v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    // Inner quotes are doubled, so a"b comes out as "a""b"; the apostrophe goes inside the quotes,
    // so =1+2 comes out as "'=1+2".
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
    s.records = static_cast<int>(records.size());
    // Each unit's first and latest record.
    struct Unit {
        // Both point into the caller's vector, which must not change while these are in use.
        const UnitRecord* first;
        const UnitRecord* latest;
    };
    // End time decides only between equal attempt numbers, and is compared as text.
    auto earlier = [](const UnitRecord* a, const UnitRecord* b) {
        return std::tie(a->attempt, a->endedAt) < std::tie(b->attempt, b->endedAt);
    };
    std::map<std::string, Unit> bySerial;
    std::vector<Unit> units;
    std::map<std::string, int> failedItems;
    for (const UnitRecord& r : records) {
        if (r.serial.empty()) {
            // Records without a serial can't be matched to each other, so they never count as
            // retests.
            units.push_back({ &r, &r });
        } else if (auto [it, added] = bySerial.try_emplace(r.serial, Unit { &r, &r }); !added) {
            ++s.retests;
            if (earlier(&r, it->second.first))
                it->second.first = &r;
            // On a full tie the first stays the record met earlier in the input, while the latest
            // moves to the one met later.
            if (!earlier(&r, it->second.latest))
                it->second.latest = &r;
        }
        for (const ItemResult& i : r.items) {
            if (ItemFailed(i.status))
                ++failedItems[i.item];
        }
    }
    for (const auto& [serial, unit] : bySerial)
        units.push_back(unit);
    s.units = static_cast<int>(units.size());
    int firstPassed = 0;
    for (const Unit& u : units) {
        firstPassed += u.first->verdict == "pass";
        if (u.latest->verdict == "pass")
            ++s.passed;
        else if (u.latest->verdict == "fail")
            ++s.failed;
        else
            ++s.incomplete;
    }
    if (s.units > 0) {
        // A serial that failed attempt 1 and passed attempt 2, plus one passing record without a
        // serial, gives 2 units: first-pass yield 1/2 = 0.5, final yield 2/2 = 1.
        s.firstPassYield = static_cast<double>(firstPassed) / s.units;
        s.finalYield = static_cast<double>(s.passed) / s.units;
    }
    // The map hands the items over sorted by name, and the stable sort keeps that order among
    // equal counts.
    s.failedItems.assign(failedItems.begin(), failedItems.end());
    std::stable_sort(
        s.failedItems.begin(), s.failedItems.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return s;
}

std::string FailedItemNames(const UnitRecord& record)
{
    std::string failed;
    for (const ItemResult& i : record.items) {
        if (ItemFailed(i.status))
            failed += (failed.empty() ? "" : " ") + i.item;
    }
    return failed;
}

namespace {

// Full precision, '.' as the decimal point whatever the locale.
std::string FigureCsv(double value)
{
    // The shortest round-trip form of a double fits in 32 characters; to_chars adds no terminator,
    // so the end pointer sets the length.
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

} // namespace

std::string RecordsToCsv(const std::vector<UnitRecord>& records)
{
    // Every measurement name any record holds gets two columns, value and result, in the
    // order names first appear; a record without it leaves them empty.
    std::vector<std::string> names;
    for (const UnitRecord& r : records) {
        for (const Measurement& m : r.measurements) {
            if (std::find(names.begin(), names.end(), m.name) == names.end())
                names.push_back(m.name);
        }
    }
    // New columns go at the end, so a sheet that reads the older ones by position still does.
    std::string out = "ended_at,started_at,serial,verdict,failed,vendor_id,product_id,product_name,firmware,station,"
                      "operator,profile,note,attempt,stated_serial,profile_hash,host_stalls,longest_stall_us";
    for (const std::string& name : names)
        out += "," + CsvField(name) + "," + CsvField(name + " result");
    out += "\n";
    for (const UnitRecord& r : records) {
        // Kept in a named variable because the list below holds pointers. That list must follow
        // the order of the header's columns.
        const std::string failed = FailedItemNames(r);
        for (const std::string* f : std::initializer_list<const std::string*> { &r.endedAt, &r.startedAt, &r.serial,
                 &r.verdict, &failed, &r.vendorId, &r.productId, &r.productName, &r.firmware, &r.station,
                 &r.operatorName, &r.profile, &r.note }) {
            out += CsvField(*f) + ",";
        }
        out += std::to_string(r.attempt) + "," + CsvField(r.statedSerial) + "," + CsvField(r.profileHash) + ","
            + std::to_string(r.hostStalls) + "," + std::to_string(r.longestStallUs);
        for (const std::string& name : names) {
            const Measurement* m = FindMeasurement(r.measurements, name);
            // The figure bypasses CsvField, which would turn a negative number into quoted text.
            // The two bare commas keep later columns aligned.
            out += m ? "," + FigureCsv(m->value) + "," + std::string(MeasurementResultName(m->Result())) : ",,";
        }
        out += "\n";
    }
    return out;
}

} // namespace tavik
