#pragma once
// A morning of a line of two stations, for the report and dashboard tests: 24 records of 20
// units, one every 5 minutes from 08:00 UTC, alternating st-1 (ann) and st-2 (bob).
//   SN03 fails keys, passes its retest; SN07 fails pressure, passes its retest; SN11 fails keys
//   twice; SN15 is incomplete (gaps), then passes; the last unit's serial is hostile markup.
//   Units 20, records 24, retests 4, first-pass yield 16/20, final yield 19/20; failed items
//   keys 3, pressure 1. By hour: 08h 10 units, 12 records, 80 % / 100 %; 09h 10 units,
//   12 records, 80 % / 90 %.
//   linearity (mm, upper 0.45): 0.19 and 0.21 in turn for 16 records, then a drift from 0.25
//   up by 0.02 a record to 0.39: mean 0.24, average moving range 0.48 / 23, σ within 0.0185,
//   UCL 0.2955; the last five are beyond 3σ and the last eight on one side.
//   report-rate-hover (Hz, lower 133): 198.5, 200, 201.5 in turn.

#include "qc/UnitRecord.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavik::test {

inline const std::string kHostileSerial = "<script>alert(1)</script>";

// The record's end time: `index` five-minute steps after 08:00 on 2026-12-15.
inline std::string LineTime(int index)
{
    const int minutes = 8 * 60 + 5 * index;
    char buf[40];
    std::snprintf(buf, sizeof buf, "2026-12-15T%02d:%02d:00.000Z", minutes / 60 % 24, minutes % 60);
    return buf;
}

inline UnitRecord LineRecord(int index, const std::string& serial, const std::string& station,
    const std::string& verdict, const std::string& failedItem, double linearity)
{
    UnitRecord r;
    r.uid = NewRecordUid();
    r.serial = serial;
    r.vendorId = "256c";
    r.productId = "006d";
    r.productName = "Tablet One";
    r.firmware = "1.02";
    r.station = station;
    r.operatorName = station == "st-1" ? "ann" : "bob";
    r.profile = "T-1";
    r.startedAt = LineTime(index);
    r.endedAt = LineTime(index);
    r.verdict = verdict;
    for (const char* item : { "identity", "keys", "pressure", "gaps" }) {
        ItemStatus status = ItemStatus::Pass;
        if (failedItem == item)
            status = verdict == "incomplete" ? ItemStatus::Incomplete : ItemStatus::Fail;
        r.items.push_back({ item, status, "measured", "expected" });
    }
    r.measurements = { { "linearity", linearity, "mm", std::nullopt, 0.45, 0.05 },
        { "report-rate-hover", 200 + (index % 3 - 1) * 1.5, "Hz", 133.0, std::nullopt, 0 } };
    return r;
}

// Oldest first, in the order the stations stored them.
inline std::vector<UnitRecord> LineRecords()
{
    struct Row {
        const char* serial;
        const char* station;
        const char* verdict;
        const char* failed;
    };
    const std::vector<Row> rows = { { "SN01", "st-1", "pass", "" }, { "SN02", "st-2", "pass", "" },
        { "SN03", "st-1", "fail", "keys" }, { "SN04", "st-2", "pass", "" }, { "SN03", "st-2", "pass", "" },
        { "SN05", "st-1", "pass", "" }, { "SN06", "st-2", "pass", "" }, { "SN07", "st-1", "fail", "pressure" },
        { "SN08", "st-2", "pass", "" }, { "SN07", "st-2", "pass", "" }, { "SN09", "st-1", "pass", "" },
        { "SN10", "st-2", "pass", "" }, { "SN11", "st-1", "fail", "keys" }, { "SN11", "st-2", "fail", "keys" },
        { "SN12", "st-1", "pass", "" }, { "SN13", "st-2", "pass", "" }, { "SN14", "st-1", "pass", "" },
        { "SN15", "st-2", "incomplete", "gaps" }, { "SN15", "st-1", "pass", "" }, { "SN16", "st-2", "pass", "" },
        { "SN17", "st-1", "pass", "" }, { "SN18", "st-2", "pass", "" }, { "SN19", "st-1", "pass", "" },
        { kHostileSerial.c_str(), "st-2", "pass", "" } };
    std::vector<UnitRecord> out;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const double linearity = i < 16 ? (i % 2 == 0 ? 0.19 : 0.21) : 0.25 + 0.02 * (i - 16);
        out.push_back(LineRecord(i, rows[i].serial, rows[i].station, rows[i].verdict, rows[i].failed, linearity));
    }
    return out;
}

// With the attempts the database would give them, newest first, as a store lists them.
inline std::vector<UnitRecord> LineRecordsAsListed()
{
    std::vector<UnitRecord> records = LineRecords();
    std::map<std::string, int> attempts;
    for (UnitRecord& r : records)
        r.attempt = ++attempts[r.serial];
    return { records.rbegin(), records.rend() };
}

} // namespace tavik::test
