#pragma once
// The record kept of one tested unit: who, what, when, where, and every item's figures.

#include "qc/QcItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

struct UnitRecord {
    std::string uid; // unique per test run, so a record retried after an outage is stored once
    std::string serial;
    std::string vendorId;
    std::string productId;
    std::string productName;
    std::string firmware;
    std::string station;
    std::string operatorName;
    std::string profile;
    std::string startedAt; // ISO 8601 UTC, e.g. 2026-12-15T19:06:35.123Z
    std::string endedAt;
    std::string verdict; // "pass", "fail" or "incomplete"
    std::string note;
    std::vector<ItemResult> items;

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
