#pragma once
// The record kept of one tested unit: who, what, when, where, and every item's figures.

#include "qc/Measurement.h"
#include "qc/QcItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

struct UnitRecord {
    std::string uid; // unique per test run, so a record retried after an outage is stored once
    // The serial the unit is recorded under: scanned or typed at the station, else the one
    // the unit states itself. Attempts are counted per serial.
    std::string serial;
    std::string statedSerial; // what the unit states about itself; empty when it states none
    std::string vendorId;
    std::string productId;
    std::string productName;
    std::string firmware;
    std::string station;
    std::string operatorName;
    std::string profile;
    std::string profileHash; // SHA-256 of the profile file's contents, lower-case hex
    // 1 for a serial's first test, 2 for its first retest, ...; assigned by the records
    // database when the record is stored (0 until then). A record without a serial is attempt 1.
    int attempt = 0;
    int hostStalls = 0; // times the station's reader was late enough to hide a gap
    std::int64_t longestStallUs = 0;
    std::string startedAt; // ISO 8601 UTC, e.g. 2026-12-15T19:06:35.123Z
    std::string endedAt;
    std::string verdict; // "pass", "fail" or "incomplete"
    std::string note;
    std::vector<ItemResult> items;
    std::vector<Measurement> measurements; // every figure measured, in the order measured

    friend bool operator==(const UnitRecord&, const UnitRecord&) = default;
};

std::string NewRecordUid();
// Wall-clock time (microseconds since the epoch, or now) as ISO 8601 UTC.
std::string IsoTimeUtc(std::int64_t unixMicros);
std::string IsoTimeNowUtc();

// One JSON object per record (the pending queue's line format).
std::string UnitRecordToJson(const UnitRecord& record);
bool UnitRecordFromJson(const std::string& text, UnitRecord& record);

} // namespace tavik
