/*
 * Turns a command line into one tavik-qc run and its exit status. RunQcTool parses the arguments
 * and hands the options to one command; learn, check and records are carried out here. Learn and
 * Check load a recording with LoadInputs and replay it through a UnitRun with Play, both measuring
 * time from FirstStamp. Check and Records build their RecordKeeper from the same URL and pending
 * path, so Records can flush what an earlier check left waiting. Results go to out and complaints
 * to err, which keeps standard output fit for redirecting.
 */
#include "qctool/QcToolCommands.h"

#include "qc/ProfileFile.h"
#include "qc/ProfileHash.h"
#include "qc/QcJson.h"
#include "qc/RecordKeeper.h"
#include "qc/RecordSummary.h"
#include "qc/RecordedUnit.h"
#include "qc/SqlConnection.h"
#include "qc/UnitRun.h"
#include "qctool/QcReportCommand.h"
#include "qctool/QcToolOptions.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>

namespace tavik {

namespace {

using Json = QcJson;

std::string HostName()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the last byte stays zero and a name cut short
    // still ends properly.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::int64_t NowUnixMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Zero point of the unit's clock: the first report's stamp, the first event's when there are no
// reports, or 0 when there is neither. Play counts the time limit from it, and Learn and Check
// give the same value to UnitRun.
std::int64_t FirstStamp(const RecordedUnit& unit)
{
    if (!unit.arrivals.empty())
        return unit.arrivals.front().stampUs;
    return unit.events.empty() ? 0 : unit.events.front().second;
}

// Plays a recording into a unit as a station would: everything up to the profile's time
// limit, then the ending due at that point (or Finished: the recording ended).
UnitEnding Play(const RecordedUnit& unit, UnitRun& run, double limitS)
{
    const std::int64_t start = FirstStamp(unit);
    // A limit of 2.5 s gives start + 2500000 µs; zero or less means no limit, so every stamp
    // passes the tests below.
    const std::int64_t end = limitS > 0 ? start + static_cast<std::int64_t>(limitS * 1e6) : INT64_MAX;
    run.SetIdentity(unit.identity);
    for (const ReportArrival& a : unit.arrivals) {
        // A stamp exactly at the limit still counts. Late entries are skipped one by one rather
        // than ending the loop, so the list need not be sorted.
        if (a.stampUs <= end)
            run.FeedReport(a);
    }
    for (const auto& [event, stamp] : unit.events) {
        if (stamp <= end)
            run.Feed(event, stamp);
    }
    const std::int64_t last = std::max(unit.durationUs, start);
    // The moment asked about is never before the first stamp nor past the limit: with start 0, a
    // 30 s recording under a 20 s limit is asked at 20000000 µs, a 12 s one at 12000000.
    if (const auto due = run.DueEnding(std::min(last, end)))
        return *due;
    return UnitEnding::Finished;
}

// The profile stays empty when no --profile was given, which only learn may do. On false the
// reason has already been printed, so callers just return.
bool LoadInputs(const QcToolOptions& o, std::optional<QcProfile>& profile, RecordedUnit& unit, std::ostream& err)
{
    std::string error;
    if (!o.profile.empty()) {
        QcProfile p;
        if (!LoadProfile(o.profile, p, error)) {
            err << "tavik-qc: " << error << "\n";
            return false;
        }
        // A nameless profile is called after its file: line3.json becomes line3.
        if (p.name.empty())
            p.name = std::filesystem::path(o.profile).stem().string();
        profile = std::move(p);
    }
    if (!LoadRecordedUnit(o.recording, unit, error)) {
        err << "tavik-qc: " << error << "\n";
        return false;
    }
    return true;
}

// Replays the recording, asks the run what speaks against learning from it, and prints the learned
// profile. Without --profile there is no time limit and the run is not closed, but LearnProblems
// is asked either way.
int Learn(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    std::optional<QcProfile> profile;
    RecordedUnit unit;
    if (!LoadInputs(o, profile, unit, err))
        return kQcBadInput;
    UnitRun run(profile, profile ? ProfileHash(*profile) : std::string(), IsoTimeNowUtc(), FirstStamp(unit));
    const UnitEnding ending = Play(unit, run, profile ? profile->unitTimeLimitS : 0);
    // The record Close returns is dropped, as learn stores nothing.
    if (profile)
        run.Close(ending, {});
    const std::vector<std::string> problems = run.LearnProblems();
    if (!problems.empty()) {
        err << "tavik-qc: " << (o.force ? "learning anyway from" : "not learning from") << " a unit that "
            << (profile ? "did not pass " + profile->name : std::string("is not a golden unit")) << ":\n";
        for (const std::string& p : problems)
            err << "  " << p << "\n";
        // With --force the problems are still listed, but learning goes on.
        if (!o.force) {
            err << "tavik-qc: learn from a unit that passes, or give --force (the profile then says what was left "
                   "out)\n";
            return kQcFail;
        }
    }
    std::string name = o.name;
    // --name wins, then the product name in the recording, then the recording's file name without
    // its extension.
    if (name.empty())
        name = unit.identity.productName;
    if (name.empty())
        name = std::filesystem::path(o.recording).stem().string();
    out << ProfileToJson(run.Learn(name));
    return kQcPass;
}

// Refusals come first, then the replay, the saving and the output. A unit turned away for its
// serial or its attempts is neither replayed nor stored, so the refusal leaves no record.
int Check(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    std::optional<QcProfile> loaded;
    RecordedUnit unit;
    if (!LoadInputs(o, loaded, unit, err))
        return kQcBadInput;
    // Dereferenced untested because ParseQcToolOptions refuses check without --profile, and
    // LoadInputs fills it in whenever one is named.
    const QcProfile& profile = *loaded;
    // regex_match needs the whole serial to fit: [0-9]{4} refuses 12345. Only the serial given by
    // --serial is held to the pattern, not one the unit states itself.
    if (!profile.serialPattern.empty() && !o.serial.empty()
        && !std::regex_match(o.serial, std::regex(profile.serialPattern))) {
        err << "tavik-qc: serial '" << o.serial << "' does not match the profile's pattern " << profile.serialPattern
            << "\n";
        return kQcBadInput;
    }
    const std::string url = RecordsUrlOf(o);
    RecordKeeper keeper(url, DefaultPendingPath(url));

    // A serial that has used up its attempts goes to repair, not through the station again.
    const std::string serial = o.serial.empty() ? unit.identity.serial : o.serial;
    // A maxAttempts of 0 turns the limit off, and without a serial there is nothing to count by.
    if (profile.maxAttempts > 0 && !serial.empty()) {
        int prior = 0;
        std::string why;
        // A failed count only warns; whatever prior then holds is still compared below.
        if (!keeper.PriorAttempts(serial, prior, why))
            err << "tavik-qc: earlier attempts of " << serial << " could not all be counted: " << why << "\n";
        // With maxAttempts 3, two earlier attempts let the unit through and three stop it.
        if (prior >= profile.maxAttempts) {
            err << "tavik-qc: serial " << serial << " has been tested " << prior << " times; the profile allows "
                << profile.maxAttempts << ": send it to repair\n";
            return kQcFail;
        }
    }

    UnitRun run(loaded, ProfileHash(profile), IsoTimeNowUtc(), FirstStamp(unit));
    run.SetSerial(o.serial);
    const UnitEnding ending = Play(unit, run, profile.unitTimeLimitS);
    const StationFields fields { o.station.empty() ? HostName() : o.station, o.operatorName };
    UnitRecord record = *run.Close(ending, fields);
    // The unit was tested when it was recorded; without that stated, when it is checked.
    const std::int64_t start = unit.recordedAtUs ? *unit.recordedAtUs : NowUnixMicros() - unit.durationUs;
    // Without a stated time, a 30 s recording checked at 12:00:30 is stored as 12:00:00 to
    // 12:00:30. Both times must be set before Save, so that the stored record and the printed one
    // agree.
    record.startedAt = IsoTimeUtc(start);
    record.endedAt = IsoTimeUtc(start + unit.durationUs);
    const std::vector<ItemResult>& items = record.items;

    // Saved before the JSON is built, because the output also states how the saving went.
    const SaveOutcome saved = keeper.Save(record);

    Json j;
    j["verdict"] = record.verdict;
    Json failed = Json::array();
    for (const ItemResult& i : items) {
        if (ItemFailed(i.status))
            failed.push_back(i.item);
    }
    j["failed"] = failed;
    j["items"] = ItemResultsToJson(items);
    j["measurements"] = MeasurementsToJson(record.measurements);
    j["serial"] = record.serial;
    j["stated_serial"] = record.statedSerial;
    j["vendor_id"] = record.vendorId;
    j["product_id"] = record.productId;
    j["product_name"] = record.productName;
    j["firmware"] = record.firmware;
    j["station"] = record.station;
    j["operator"] = record.operatorName;
    j["profile"] = record.profile;
    j["profile_hash"] = record.profileHash;
    j["recording"] = o.recording;
    j["started_at"] = record.startedAt;
    j["ended_at"] = record.endedAt;
    j["host_stalls"] = record.hostStalls;
    j["longest_stall_ms"] = static_cast<double>(record.longestStallUs) / 1000.0;
    j["uid"] = record.uid;
    j["records"] = RedactUrl(url);
    j["saved"] = saved.saved;
    j["attempt"] = saved.attempt; // the serial's attempt this record was stored as; 0 while not stored
    j["pending"] = saved.pending;
    if (!saved.saved)
        j["message"] = saved.message;
    out << DumpJsonLine(j) << "\n";

    // The JSON line is out by now, even when the save failed. If the record was kept locally the
    // verdict still decides the exit status; if not, the loss outranks the verdict.
    if (!saved.saved) {
        err << "tavik-qc: the record was NOT saved: " << saved.message << "\n";
        if (!saved.kept)
            return kQcRecordsUnavailable;
    }
    if (record.verdict == "pass")
        return kQcPass;
    // Any verdict other than pass or incomplete counts as a failure.
    return record.verdict == "incomplete" ? kQcIncomplete : kQcFail;
}

// A fraction of 0.955 prints as 95.5 %.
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
    // Called on both ways out, so waiting records are reported even when the listing fails.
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
    if (!keeper.List(records, o.filter, 0, error)) {
        err << "tavik-qc: " << error << "\n";
        reportWaiting();
        return kQcRecordsUnavailable;
    }
    const RecordSummary summary = Summarize(records);
    if (o.csv) {
        out << RecordsToCsv(records);
        // The summary goes to err so that out holds nothing but CSV.
        PrintSummary(summary, err);
    } else {
        for (const UnitRecord& r : records) {
            const std::string failed = FailedItemNames(r);
            // A dash stands for an empty field, so the columns keep their order and number; the
            // attempt and the failed items are added only when there is something to say.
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
    // The list has been printed, yet waiting records still make the command fail.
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
    case QcCommand::Report:
        return Report(options, out, err);
    case QcCommand::Serve:
        return Serve(options, out, err);
    // A successful parse without --help or --version has set a command, so this case only
    // completes the switch.
    case QcCommand::None:
        break;
    }
    return kQcBadInput;
}

} // namespace tavik
