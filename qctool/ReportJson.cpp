/*
 * Turns a line report into one JSON object, with the filter and creation time beside the figures.
 * Small builders each return a Json value, and LineReportJson assembles them and hands the result
 * to DumpJsonLine. Nothing is recomputed here; the key names are what readers of the output depend
 * on.
 */
#include "qctool/ReportJson.h"

#include "qc/QcJson.h"

#include <optional>

namespace tavik {

namespace {

using Json = QcJson;

// Writes an absent limit or index as null, so a reader can tell it from a measured 0.
Json Figure(const std::optional<double>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

// Returns a flat object meant to be merged into another with update, both at the top level and in
// each group.
Json SummaryJson(const RecordSummary& s)
{
    Json j;
    j["units"] = s.units;
    j["records"] = s.records;
    j["retests"] = s.retests;
    j["passed"] = s.passed;
    j["failed"] = s.failed;
    j["incomplete"] = s.incomplete;
    j["first_pass_yield"] = s.firstPassYield;
    j["final_yield"] = s.finalYield;
    return j;
}

Json GroupsJson(const std::vector<GroupSummary>& groups, const char* keyName)
{
    Json list = Json::array();
    for (const GroupSummary& g : groups) {
        Json j;
        j[keyName] = g.key;
        // Merging replaces equal keys, so keyName must differ from the summary's own names, or the
        // group's key would be lost.
        j.update(SummaryJson(g.summary));
        list.push_back(j);
    }
    return list;
}

Json MeasurementJson(const MeasurementReport& m)
{
    const ProcessStats& s = m.stats;
    Json j;
    j["name"] = m.name;
    j["unit"] = m.unit;
    j["lower"] = Figure(m.lower);
    j["upper"] = Figure(m.upper);
    j["count"] = s.count;
    j["mean"] = s.mean;
    j["stddev"] = s.stddev;
    j["min"] = s.min;
    j["max"] = s.max;
    j["sigma_within"] = s.chart.sigma;
    j["cp"] = Figure(s.cp);
    j["cpk"] = Figure(s.cpk);
    j["ppk"] = Figure(s.ppk);
    j["marginal"] = m.marginal;
    j["failed"] = m.failed;
    j["histogram"] = { { "low", s.histogram.low }, { "width", s.histogram.width }, { "counts", s.histogram.counts } };
    Json points = Json::array();
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        const MeasurementPoint& p = m.points[i];
        // Starts as an array so that a point without flags yields an empty list. Points past the
        // end of the flags get one as well.
        Json rules = Json::array();
        if (i < s.chart.flags.size()) {
            // Rules go out as the enum's numeric values, so renumbering ControlRule changes the
            // output for its readers.
            for (ControlRule r : s.chart.flags[i])
                rules.push_back(static_cast<int>(r));
        }
        points.push_back({ { "value", p.value }, { "serial", p.serial }, { "attempt", p.attempt },
            { "ended_at", p.endedAt }, { "station", p.station }, { "rules", rules } });
    }
    j["control_chart"] = { { "centre", s.chart.centre }, { "sigma", s.chart.sigma }, { "lcl", s.chart.lowerLimit },
        { "ucl", s.chart.upperLimit }, { "flagged", m.flagged }, { "points", points } };
    return j;
}

} // namespace

std::string LineReportJson(const LineReport& report, const RecordFilter& filter, const std::string& generatedAt)
{
    Json j;
    j["generated_at"] = generatedAt;
    j["filter"] = { { "since", filter.since }, { "until", filter.until }, { "station", filter.station },
        { "profile", filter.profile }, { "operator", filter.operatorName }, { "serial", filter.serial } };
    // Puts the overall figures at the top level, beside the filter. Unset filter fields stay in
    // the output as empty strings.
    j.update(SummaryJson(report.overall));
    Json pareto = Json::array();
    for (const ParetoEntry& e : report.pareto)
        pareto.push_back(
            { { "item", e.item }, { "count", e.count }, { "share", e.share }, { "cumulative", e.cumulative } });
    j["pareto"] = pareto;
    j["stations"] = GroupsJson(report.stations, "station");
    j["hours"] = GroupsJson(report.hours, "hour");
    Json measurements = Json::array();
    for (const MeasurementReport& m : report.measurements)
        measurements.push_back(MeasurementJson(m));
    j["measurements"] = measurements;
    return DumpJsonLine(j);
}

} // namespace tavik
