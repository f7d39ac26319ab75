#pragma once
// The line report as one JSON object, for other tools.

#include "qc/LineReport.h"
#include "qc/RecordFilter.h"

#include <string>

namespace tavik {

// One line; figures in full precision, a missing figure (no limit, no Cpk) as null.
std::string LineReportJson(const LineReport& report, const RecordFilter& filter, const std::string& generatedAt);

} // namespace tavik
