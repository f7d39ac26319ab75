#pragma once
// The JSON shapes the records queue and tavik-qc's output share.

#include "qc/QcItem.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tavik {

using QcJson = nlohmann::ordered_json;

// One {"item", "result", "measured", "expected"} object per item, in order.
QcJson ItemResultsToJson(const std::vector<ItemResult>& items);

// Compact JSON on one line; invalid UTF-8 from a device's strings is replaced rather than thrown on.
std::string DumpJsonLine(const QcJson& json);

} // namespace tavik
