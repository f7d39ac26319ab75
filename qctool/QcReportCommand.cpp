/*
 * Reads the records a filter chooses and gives them out in one of three forms: CSV rows, a JSON
 * object or an HTML page. Report opens the store read-only, lists the records, and summarizes them
 * only for the JSON and HTML forms. The page reaches its file through WriteWhole. RecordsUrlOf
 * settles the database for check, records and serve as well.
 */
#include "qctool/QcReportCommand.h"

#include "qc/LineReport.h"
#include "qc/RecordKeeper.h"
#include "qc/RecordStore.h"
#include "qc/RecordSummary.h"
#include "qctool/QcToolCommands.h"
#include "qctool/ReportHtml.h"
#include "qctool/ReportJson.h"
#include "qctool/ReportOptions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tavik {

std::string RecordsUrlOf(const QcToolOptions& o)
{
    return o.recordsUrl.empty() ? DefaultRecordsUrl() : o.recordsUrl;
}

namespace {

// Written beside the file and renamed over it, so a reader never sees half a page.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
    // In the target's own folder, so the rename stays within one file system.
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // Closed before the test, since buffered text may fail to reach the disk only at this
        // point.
        file.close();
        if (!file) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing; an existing report
    // at path is replaced.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int Report(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    const std::string url = RecordsUrlOf(o);
    std::string error;
    // The report never writes: no database is created or migrated for it.
    std::unique_ptr<RecordStore> store = RecordStore::OpenReadOnly(url, error);
    std::vector<UnitRecord> records;
    // Either failure leaves its reason in error: the open when store is null, otherwise the
    // listing.
    if (!store || !store->List(records, o.filter, 0, error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcRecordsUnavailable;
    }
    if (o.csv) {
        out << RecordsToCsv(records);
        return kQcPass;
    }
    const LineReport report = BuildLineReport(records);
    const std::string generatedAt = IsoTimeNowUtc();
    if (o.json) {
        out << LineReportJson(report, o.filter, generatedAt) << "\n";
        return kQcPass;
    }
    // With neither --csv nor --json the page is written, so o.htmlFile has to name a file by now.
    ReportPageOptions page;
    page.source = RedactUrl(url);
    page.generatedAt = generatedAt;
    page.filter = o.filter;
    if (!WriteWhole(o.htmlFile, ReportPageHtml(report, records, page), error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcBadInput;
    }
    out << o.htmlFile << ": " << report.overall.units << " units, " << report.overall.records << " records, "
        << report.measurements.size() << " measurements\n";
    return kQcPass;
}

} // namespace tavik
