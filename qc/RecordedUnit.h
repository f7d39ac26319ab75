#pragma once
// A unit as a recording shows it: its identity and its decoded events with their times,
// read from the tablet's vendor interface in a Linux HID recording.

#include "link/core/ReportArrival.h"
#include "link/core/TabletEvent.h"
#include "qc/UnitIdentity.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavik {

struct RecordedUnit {
    // What the recording states: ids from "I:", texts and ranges from the identity strings a
    // Tavik recording carries as comments, the name from "N:" when those are absent.
    UnitIdentity identity;
    std::vector<std::pair<TabletEvent, std::int64_t>> events; // µs since the first report
    std::vector<ReportArrival> arrivals; // every report of the tablet, whatever it held
    std::optional<std::int64_t> recordedAtUs; // wall clock of the recording's start, when stated
    std::int64_t durationUs = 0; // time of the last report
    std::uint64_t reports = 0;
};

// False with a message (naming the line for a malformed one) when the recording cannot be
// read or holds no vendor interface of the tablet; nothing is judged on a partial recording.
bool ReadRecordedUnit(std::istream& in, RecordedUnit& unit, std::string& error);
bool LoadRecordedUnit(const std::string& path, RecordedUnit& unit, std::string& error);

} // namespace tavik
