#pragma once
// What a line's records say, grouped for the people who run the line: yields with retests,
// which items fail most, each station and each hour, and every measurement's process
// statistics. Built from records already filtered; output forms are the tool's business.

#include "qc/ProcessStats.h"
#include "qc/RecordSummary.h"
#include "qc/UnitRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace tavik {

struct ParetoEntry {
    std::string item;
    int count = 0; // records in which the item counted against the unit
    double share = 0; // of all failed items counted
    double cumulative = 0; // this entry's share and those of every entry before it
};

struct GroupSummary {
    std::string key; // a station's name, or an hour: 2026-12-15T10
    RecordSummary summary;
};

struct MeasurementPoint {
    double value = 0;
    std::string serial;
    int attempt = 0;
    std::string endedAt;
    std::string station;
};

struct MeasurementReport {
    std::string name;
    std::string unit;
    // The limits of the newest record that holds the measurement: a profile may have changed.
    std::optional<double> lower;
    std::optional<double> upper;
    int marginal = 0; // points judged marginal
    int failed = 0; // points judged fail
    std::vector<MeasurementPoint> points; // oldest first
    ProcessStats stats; // over points, in that order
    int flagged = 0; // points at which a control rule fires
};

struct LineReport {
    RecordSummary overall;
    std::vector<ParetoEntry> pareto; // most frequent first
    // A unit tested at two stations (or in two hours) counts in each.
    std::vector<GroupSummary> stations; // by name
    std::vector<GroupSummary> hours; // by the hour (UTC) each record ended, oldest first
    std::vector<MeasurementReport> measurements; // in the order first measured
};

// records newest first, as the store lists them.
LineReport BuildLineReport(const std::vector<UnitRecord>& records);

} // namespace tavik
