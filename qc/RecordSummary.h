#pragma once
// What a line's records add up to: units tested, their yields, which items fail most.

#include "qc/UnitRecord.h"

#include <string>
#include <utility>
#include <vector>

namespace tavik {

// A unit is a serial (every attempt of it together); a record without a serial is a unit
// of its own. A unit's first and latest attempts are its lowest and highest attempt (by end
// time where attempts are not numbered).
struct RecordSummary {
    int records = 0;
    int units = 0;
    int retests = 0; // records beyond each unit's first
    // Units by the verdict of their latest attempt.
    int passed = 0;
    int failed = 0;
    int incomplete = 0;
    double firstPassYield = 0; // units whose first attempt passed / units, 0 when there are none
    double finalYield = 0; // units whose latest attempt passed / units
    std::vector<std::pair<std::string, int>> failedItems; // over all records; most frequent first, then by name
};

RecordSummary Summarize(const std::vector<UnitRecord>& records);

// The names of the items that count against the record, space-separated.
std::string FailedItemNames(const UnitRecord& record);

// One header line and one line per record, fields quoted where they need it.
std::string RecordsToCsv(const std::vector<UnitRecord>& records);

} // namespace tavik
