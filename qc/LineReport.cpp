/*
 * Turns a list of unit records into one report: a summary of them all, the failed items with
 * running shares, the same summary per station and per hour, and a series of points per
 * measurement name. A single walk from oldest to newest fills the groupings and the series.
 * Statistics come after that walk, because they need the complete series and the limits the newest
 * record left behind.
 */
#include "qc/LineReport.h"

#include <map>

namespace tavik {

namespace {

std::vector<GroupSummary> SummarizeGroups(const std::map<std::string, std::vector<UnitRecord>>& groups)
{
    std::vector<GroupSummary> out;
    for (const auto& [key, records] : groups)
        out.push_back({ key, Summarize(records) });
    return out;
}

std::vector<ParetoEntry> Pareto(const RecordSummary& summary)
{
    // Shares are taken of all failures counted, not of the records: counts 3 and 1 give shares
    // 0.75 and 0.25, cumulative 0.75 and 1. With no failed items nothing is divided.
    int total = 0;
    for (const auto& [item, count] : summary.failedItems)
        total += count;
    std::vector<ParetoEntry> out;
    double cumulative = 0;
    for (const auto& [item, count] : summary.failedItems) {
        const double share = static_cast<double>(count) / total;
        cumulative += share;
        out.push_back({ item, count, share, cumulative });
    }
    return out;
}

} // namespace

LineReport BuildLineReport(const std::vector<UnitRecord>& records)
{
    LineReport report;
    report.overall = Summarize(records);
    report.pareto = Pareto(report.overall);
    std::map<std::string, std::vector<UnitRecord>> byStation;
    std::map<std::string, std::vector<UnitRecord>> byHour;
    std::map<std::string, std::size_t> measurementIndex;
    // Oldest first, so the control charts run forward in time.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        byStation[r->station].push_back(*r);
        // Cuts 2026-12-15T10:30 to 2026-12-15T10; such keys sort as text in time order, which the
        // map relies on.
        byHour[r->endedAt.substr(0, 13)].push_back(*r);
        for (const Measurement& m : r->measurements) {
            // Keeps an index rather than a pointer, since adding a report may move the others.
            auto [it, added] = measurementIndex.try_emplace(m.name, report.measurements.size());
            if (added) {
                report.measurements.emplace_back();
                report.measurements.back().name = m.name;
            }
            MeasurementReport& mr = report.measurements[it->second];
            // Oldest first: the last limits seen are the newest record's.
            mr.unit = m.unit;
            mr.lower = m.lower;
            mr.upper = m.upper;
            // Judged by this record's own limits, whereas the statistics below hold every point to
            // the newest ones.
            const MeasurementResult result = m.Result();
            mr.marginal += result == MeasurementResult::Marginal;
            mr.failed += result == MeasurementResult::Fail;
            mr.points.push_back({ m.value, r->serial, r->attempt, r->endedAt, r->station });
        }
    }
    report.stations = SummarizeGroups(byStation);
    report.hours = SummarizeGroups(byHour);
    for (MeasurementReport& mr : report.measurements) {
        std::vector<double> values;
        values.reserve(mr.points.size());
        for (const MeasurementPoint& p : mr.points)
            values.push_back(p.value);
        mr.stats = ComputeProcessStats(values, mr.lower, mr.upper);
        for (const std::vector<ControlRule>& f : mr.stats.chart.flags)
            mr.flagged += !f.empty();
    }
    return report;
}

} // namespace tavik
