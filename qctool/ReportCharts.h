#pragma once
// The report's charts as inline SVG: no script, no external file, readable when printed.

#include "qc/LineReport.h"

#include <string>
#include <vector>

namespace tavik {

// Horizontal bars of the most frequent failed items with their cumulative share.
std::string ParetoSvg(const std::vector<ParetoEntry>& pareto);
// Units per hour, stacked by the verdict of their latest attempt.
std::string HoursSvg(const std::vector<GroupSummary>& hours);
// The measurement's histogram with its limits and mean.
std::string HistogramSvg(const MeasurementReport& m);
// The individuals chart: the points in time order, centre, ±1σ, ±2σ, ±3σ, flagged points marked.
std::string ControlChartSvg(const MeasurementReport& m);

// "1 beyond 3σ", "2 of 3 beyond 2σ", ...
std::string ControlRuleText(ControlRule rule);

} // namespace tavik
