#pragma once
// The line report as one self-contained HTML page: inline CSS and SVG, no script, every
// text from the records escaped. The dashboard serves the same page with links and a refresh.

#include "qc/LineReport.h"
#include "qc/RecordFilter.h"
#include "qc/UnitRecord.h"
#include "qctool/DashboardQuery.h"

#include <optional>
#include <string>
#include <vector>

namespace tavik {

struct ReportPageOptions {
    std::string source; // the records database, without its password
    std::string generatedAt;
    RecordFilter filter; // what the records were chosen by
    // Served live: the page's own query (its links filter by station, profile and time, a
    // serial opens its record) and how often it reloads itself.
    std::optional<DashboardQuery> live;
    int refreshSeconds = 15;
};

// records: those the report was built from, newest first (the latest are listed).
std::string ReportPageHtml(
    const LineReport& report, const std::vector<UnitRecord>& records, const ReportPageOptions& options);
// Every attempt of one serial, newest first, with its items and measurements.
std::string UnitPageHtml(
    const std::string& serial, const std::vector<UnitRecord>& attempts, const ReportPageOptions& options);
// A page that says what went wrong (a database that cannot be read, a query refused).
std::string MessagePageHtml(const std::string& title, const std::string& message, const ReportPageOptions& options);

} // namespace tavik
