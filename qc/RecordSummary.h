#pragma once
// What a line's records add up to: units tested, how many passed, which items fail most.

#include "qc/UnitRecord.h"

#include <string>
#include <utility>
#include <vector>

namespace tavik {

struct RecordSummary {
    int units = 0;
    int passed = 0;
    int failed = 0;
    int incomplete = 0;
    double passRate = 0; // passed / units, 0 when there are none
    std::vector<std::pair<std::string, int>> failedItems; // most frequent first, then by name
};

RecordSummary Summarize(const std::vector<UnitRecord>& records);

// One header line and one line per record, fields quoted where they need it.
std::string RecordsToCsv(const std::vector<UnitRecord>& records);

} // namespace tavik
