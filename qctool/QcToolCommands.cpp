#include "qctool/QcToolCommands.h"

#include "qc/Checklist.h"
#include "qc/ProfileFile.h"
#include "qc/ProfileLearner.h"
#include "qc/QcJson.h"
#include "qc/RecordKeeper.h"
#include "qc/RecordSummary.h"
#include "qc/RecordedUnit.h"
#include "qc/SqlConnection.h"
#include "qctool/QcToolOptions.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace tavik {

namespace {

using Json = QcJson;

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::int64_t NowUnixMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RecordsUrlOf(const QcToolOptions& o)
{
    return o.recordsUrl.empty() ? DefaultRecordsUrl() : o.recordsUrl;
}

int Learn(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    RecordedUnit unit;
    std::string error;
    if (!LoadRecordedUnit(o.recording, unit, error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcBadInput;
    }
    ProfileLearner learner;
    learner.SetIdentity(unit.identity);
    for (const auto& [event, stamp] : unit.events)
        learner.Feed(event, stamp);
    std::string name = o.name;
    if (name.empty())
        name = unit.identity.productName;
    if (name.empty())
        name = std::filesystem::path(o.recording).stem().string();
    out << ProfileToJson(learner.Learn(name));
    return kQcPass;
}

UnitRecord MakeRecord(const QcToolOptions& o, const QcProfile& profile, const RecordedUnit& unit,
    const std::vector<ItemResult>& items, ItemStatus verdict)
{
    UnitRecord r;
    r.uid = NewRecordUid();
    const UnitIdentity& id = unit.identity;
    r.serial = id.serial;
    r.vendorId = id.vendorId;
    r.productId = id.productId;
    r.productName = id.productName;
    r.firmware = id.firmware;
    r.station = o.station.empty() ? HostName() : o.station;
    r.operatorName = o.operatorName;
    r.profile = profile.name.empty() ? std::filesystem::path(o.profile).stem().string() : profile.name;
    // The unit was tested when it was recorded; without that stated, when it is checked.
    const std::int64_t start = unit.recordedAtUs ? *unit.recordedAtUs : NowUnixMicros() - unit.durationUs;
    r.startedAt = IsoTimeUtc(start);
    r.endedAt = IsoTimeUtc(start + unit.durationUs);
    r.verdict = std::string(ItemStatusName(verdict));
    r.items = items;
    return r;
}

int Check(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    QcProfile profile;
    std::string error;
    if (!LoadProfile(o.profile, profile, error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcBadInput;
    }
    RecordedUnit unit;
    if (!LoadRecordedUnit(o.recording, unit, error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcBadInput;
    }
    Checklist checklist(profile);
    checklist.SetIdentity(unit.identity);
    for (const auto& [event, stamp] : unit.events)
        checklist.Feed(event, stamp);
    checklist.Finish();
    const std::vector<ItemResult> items = checklist.Results();
    const ItemStatus verdict = VerdictOf(items);
    const UnitRecord record = MakeRecord(o, profile, unit, items, verdict);

    const std::string url = RecordsUrlOf(o);
    RecordKeeper keeper(url, DefaultPendingPath(url));
    const SaveOutcome saved = keeper.Save(record);

    Json j;
    j["verdict"] = record.verdict;
    Json failed = Json::array();
    for (const ItemResult& i : items) {
        if (i.status == ItemStatus::Fail)
            failed.push_back(i.item);
    }
    j["failed"] = failed;
    j["items"] = ItemResultsToJson(items);
    j["serial"] = record.serial;
    j["vendor_id"] = record.vendorId;
    j["product_id"] = record.productId;
    j["product_name"] = record.productName;
    j["firmware"] = record.firmware;
    j["station"] = record.station;
    j["operator"] = record.operatorName;
    j["profile"] = record.profile;
    j["recording"] = o.recording;
    j["started_at"] = record.startedAt;
    j["ended_at"] = record.endedAt;
    j["uid"] = record.uid;
    j["records"] = RedactUrl(url);
    j["saved"] = saved.saved;
    j["pending"] = saved.pending;
    if (!saved.saved)
        j["message"] = saved.message;
    out << DumpJsonLine(j) << "\n";

    if (!saved.saved) {
        err << "tavik-qc: the record was NOT saved: " << saved.message << "\n";
        if (!saved.kept)
            return kQcRecordsUnavailable;
    }
    return verdict == ItemStatus::Pass ? kQcPass : kQcFail;
}

std::string Percent(double fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", fraction * 100.0);
    return text;
}

void PrintSummary(const RecordSummary& s, std::ostream& out)
{
    out << s.units << " units (" << s.records << " records, " << s.retests << " retests): " << s.passed << " passed, "
        << s.failed << " failed, " << s.incomplete << " incomplete by their latest attempt\n";
    out << "first-pass yield " << Percent(s.firstPassYield) << ", final yield " << Percent(s.finalYield) << "\n";
    out << "most frequent failed items:";
    if (s.failedItems.empty())
        out << " none";
    for (std::size_t i = 0; i < s.failedItems.size(); ++i)
        out << (i ? ", " : " ") << s.failedItems[i].first << " (" << s.failedItems[i].second << ")";
    out << "\n";
}

int Records(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    const std::string url = RecordsUrlOf(o);
    RecordKeeper keeper(url, DefaultPendingPath(url));
    // Records left waiting by an earlier outage are written before anything is listed; those
    // that still cannot be written are reported with the reason, and the command fails.
    const SaveOutcome flushed = keeper.Flush();
    auto reportWaiting = [&] {
        if (flushed.pending == 0)
            return;
        err << "tavik-qc: " << flushed.pending << " records wait in the local queue for this database, NOT saved";
        if (!flushed.message.empty())
            err << ": " << flushed.message;
        err << "\n";
    };
    std::vector<UnitRecord> records;
    std::string error;
    if (!keeper.List(records, 0, error)) {
        err << "tavik-qc: " << error << "\n";
        reportWaiting();
        return kQcRecordsUnavailable;
    }
    const RecordSummary summary = Summarize(records);
    if (o.csv) {
        out << RecordsToCsv(records);
        PrintSummary(summary, err);
    } else {
        for (const UnitRecord& r : records) {
            const std::string failed = FailedItemNames(r);
            out << r.endedAt << "  " << (r.serial.empty() ? "-" : r.serial) << "  " << r.verdict << "  "
                << (r.station.empty() ? "-" : r.station) << "  " << (r.operatorName.empty() ? "-" : r.operatorName)
                << "  " << (r.profile.empty() ? "-" : r.profile);
            if (r.attempt > 1)
                out << "  attempt " << r.attempt;
            if (!failed.empty())
                out << "  failed: " << failed;
            out << "\n";
        }
        if (!records.empty())
            out << "\n";
        PrintSummary(summary, out);
    }
    reportWaiting();
    return flushed.pending > 0 ? kQcRecordsUnavailable : kQcPass;
}

} // namespace

int RunQcTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    QcToolOptions options;
    std::string error;
    if (!ParseQcToolOptions(args, options, error)) {
        err << "tavik-qc: " << error << "\nTry 'tavik-qc --help'.\n";
        return kQcBadInput;
    }
    if (options.help) {
        out << QcToolHelp();
        return kQcPass;
    }
    if (options.version) {
        out << "tavik-qc " << TAVIK_VERSION << "\n";
        return kQcPass;
    }
    switch (options.command) {
    case QcCommand::Learn:
        return Learn(options, out, err);
    case QcCommand::Check:
        return Check(options, out, err);
    case QcCommand::Records:
        return Records(options, out, err);
    case QcCommand::None:
        break;
    }
    return kQcBadInput;
}

} // namespace tavik
