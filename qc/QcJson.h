#pragma once
// The JSON shapes the records queue and tavik-qc's output share.

#include "qc/Measurement.h"
#include "qc/QcItem.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tavik {

using QcJson = nlohmann::ordered_json;

// One {"item", "result", "measured", "expected"} object per item, in order.
QcJson ItemResultsToJson(const std::vector<ItemResult>& items);

// One {"name", "value", "unit", "lower", "upper", "marginal", "result"} object per
// measurement, in order; a missing limit is left out.
QcJson MeasurementsToJson(const std::vector<Measurement>& measurements);
// The measurements of such a list; entries without a name or a numeric value are skipped.
std::vector<Measurement> MeasurementsFromJson(const nlohmann::json& list);

// Compact JSON on one line; invalid UTF-8 from a device's strings is replaced rather than thrown on.
std::string DumpJsonLine(const QcJson& json);

} // namespace tavik
