/*
 * Parses tavik-qc's arguments into QcToolOptions and holds the help text. ParseQcToolOptions fills
 * a local copy in stages: help and version first, then the command word, then the options, and
 * last the checks that need the whole set. The command must come first because it decides which
 * options are accepted. Options with a text value are looked up in the ValueOptions table, after
 * ReadReportOption has had its say. The caller's options change only on success.
 */
#include "qctool/QcToolOptions.h"

#include "qc/RecordsUrl.h"
#include "qctool/ReportOptions.h"

#include <algorithm>
#include <map>

namespace tavik {

namespace {

// One option that takes a value: where the value goes and which commands accept it. The pointer to
// member lets a single piece of parsing code fill any of the string fields.
struct ValueOption {
    std::string QcToolOptions::*field;
    std::vector<QcCommand> commands; // the commands that take it
};

// Built on the first call and shared by later ones. A further text option needs a row here, a
// field in QcToolOptions and its lines in QcToolHelp. The table gives --station, --operator and
// --serial to check alone; their use as filters is up to ReadReportOption.
const std::map<std::string, ValueOption>& ValueOptions()
{
    static const std::map<std::string, ValueOption> options = {
        { "--name", { &QcToolOptions::name, { QcCommand::Learn } } },
        { "--profile", { &QcToolOptions::profile, { QcCommand::Check, QcCommand::Learn } } },
        { "--serial", { &QcToolOptions::serial, { QcCommand::Check } } },
        { "--station", { &QcToolOptions::station, { QcCommand::Check } } },
        { "--operator", { &QcToolOptions::operatorName, { QcCommand::Check } } },
        { "--records",
            { &QcToolOptions::recordsUrl,
                { QcCommand::Check, QcCommand::Records, QcCommand::Report, QcCommand::Serve } } },
    };
    return options;
}

// Used in messages, so the words have to match those compared in ParseQcToolOptions. None gives an
// empty string rather than a null pointer, which keeps it usable in string sums.
const char* CommandName(QcCommand c)
{
    switch (c) {
    case QcCommand::Learn:
        return "learn";
    case QcCommand::Check:
        return "check";
    case QcCommand::Records:
        return "records";
    case QcCommand::Report:
        return "report";
    case QcCommand::Serve:
        return "serve";
    case QcCommand::None:
        break;
    }
    return "";
}

} // namespace

// The first thing found wrong ends the parse with false, its reason in error and the caller's
// options untouched.
bool ParseQcToolOptions(const std::vector<std::string>& args, QcToolOptions& options, std::string& error)
{
    QcToolOptions o;
    std::vector<std::string> positional;
    // --help and --version answer whatever else is given.
    for (const std::string& a : args) {
        // Values are scanned too, so even learn --name --help asks for help.
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
    }
    // Only the two flags are passed on: the command and the rest keep their defaults, and nothing
    // else on the line is checked.
    if (o.help || o.version) {
        options = o;
        return true;
    }
    if (args.empty()) {
        error = "no command given (learn, check, records, report or serve)";
        return false;
    }
    // No option may stand before the command: in --csv records, the word --csv is taken for the
    // command and refused.
    const std::string& command = args[0];
    if (command == "learn")
        o.command = QcCommand::Learn;
    else if (command == "check")
        o.command = QcCommand::Check;
    else if (command == "records")
        o.command = QcCommand::Records;
    else if (command == "report")
        o.command = QcCommand::Report;
    else if (command == "serve")
        o.command = QcCommand::Serve;
    else {
        // The same list of commands stands in the message for an empty command line; both have to
        // grow with this chain.
        error = "unknown command '" + command + "' (learn, check, records, report or serve)";
        return false;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Taken here for records only; with another command --csv goes on to ReadReportOption.
        if (a == "--csv" && o.command == QcCommand::Records) {
            o.csv = true;
            continue;
        }
        // There are three outcomes: not one of its options, so the tests below go on; a bad one,
        // with the reason in error; or one it has read. It has to come before the table, which
        // would refuse records --station as not applying.
        if (const ReadOption read = ReadReportOption(args, i, o, error); read != ReadOption::NotOne) {
            if (read == ReadOption::Bad)
                return false;
            continue;
        }
        // With another command --force drops through to the tests below and ends as an unknown
        // option.
        if (a == "--force" && o.command == QcCommand::Learn) {
            o.force = true;
            continue;
        }
        // Both calls return the same static map, so the two iterators can be compared.
        if (const auto it = ValueOptions().find(a); it != ValueOptions().end()) {
            const auto& allowed = it->second.commands;
            // check --name x ends here with "--name does not apply to check", which tells more
            // than calling a known option unknown.
            if (std::find(allowed.begin(), allowed.end(), o.command) == allowed.end()) {
                error = a + " does not apply to " + CommandName(o.command);
                return false;
            }
            // An option at the very end has no value; the test keeps args[++i] within bounds.
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Takes the next argument whatever it looks like, so a value may begin with a dash,
            // and steps i past it. When an option is given twice, the later value wins.
            o.*(it->second.field) = args[++i];
            continue;
        }
        // A lone dash and an empty argument are not options and count as positional.
        if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a + " for " + CommandName(o.command);
            return false;
        }
        positional.push_back(a);
    }
    // learn and check take exactly one recording; the other commands take no positional argument.
    const std::size_t want = o.command == QcCommand::Learn || o.command == QcCommand::Check ? 1 : 0;
    // positional[want] is the first one too many: check a b names b, records a names a.
    if (positional.size() > want) {
        error = "unexpected argument '" + positional[want] + "'";
        return false;
    }
    if (positional.size() < want) {
        error = std::string(CommandName(o.command)) + " needs a RECORDING";
        return false;
    }
    if (want == 1)
        o.recording = positional[0];
    if (o.command == QcCommand::Check && o.profile.empty()) {
        error = "check needs --profile PROFILE";
        return false;
    }
    // Runs once every option has been read, so it sees the full set in whatever order the options
    // were given.
    if (!CheckReportOptions(o, error))
        return false;
    // Refused before anything is judged, so a mistyped URL never sends a record to a file nobody reads.
    if (std::string why; !o.recordsUrl.empty() && !CheckRecordsUrl(o.recordsUrl, why)) {
        error = "--records: " + why;
        return false;
    }
    options = std::move(o);
    return true;
}

// RunQcTool prints this as it stands. Nothing ties the text to the parser, so an option, default
// or exit status changed elsewhere has to be changed here by hand.
const char* QcToolHelp()
{
    // A raw string, so line breaks and quotes need no escapes. A closing parenthesis directly
    // followed by a double quote would end it early.
    return R"(Usage: tavik-qc learn RECORDING [--name NAME] [--profile PROFILE] [--force]
                > PROFILE
       tavik-qc check --profile PROFILE RECORDING [--serial SERIAL]
                [--station NAME] [--operator NAME] [--records URL]
       tavik-qc records [--records URL] [FILTERS] [--csv]
       tavik-qc report [--records URL] [FILTERS] (--html FILE | --json | --csv)
       tavik-qc serve [--records URL] [--listen ADDRESS:PORT]
       tavik-qc --help | --version
FILTERS: [--since TIME] [--until TIME] [--station NAME] [--profile NAME]
         [--operator NAME] [--serial SERIAL]
Judges tablet units by a checklist, from recordings in the Linux HID recording
format (as tavik --record FILE --seconds N and hid-recorder write them), and
keeps a record of every unit checked.

Commands:
  learn     print a profile (JSON) learned from a known-good unit's recording:
            its identity, the express keys, wheel and barrel buttons it showed,
            its ranges and report rates. Edit it to loosen or tighten a check.
            A unit that does not pass PROFILE (when given), or shows a fault
            of its own (no stroke, illegal pen states, gaps, drops), is not
            learned from unless --force is given; the profile then lists
            what was left out under "learnedFrom".
  check     run the checklist over a unit's recording, print one JSON object
            (verdict, failed items, every item with what was measured and what
            was expected, the unit's serial and ids) and store the record
  records   list the stored records, newest first, then a summary: units
            (a retested serial is one unit), records, retests, first-pass and
            final yield and the most frequent failed items
  report    the line's view of the records: yields with retests, a Pareto of
            failed items, each station and hour, and for each measurement its
            mean, spread, Cp/Cpk, histogram and control chart with the Western
            Electric rules flagged; as one HTML page, JSON or CSV. Only reads
  serve     the same report live over HTTP (GET and HEAD only, never writes):
            the page reloads itself, its links filter by time, station and
            profile, and a serial opens its record. Stops on SIGINT or SIGTERM

Options:
  --name NAME       the learned profile's name (default: the product name)
  --profile FILE    the profile to check the unit against. A profile states
                    everything it judges: its identity (each field a value
                    or "any"), keys, wheel and barrel; one that does not is
                    refused
  --serial SERIAL   check: the serial the unit was scanned as; it is what the
                    unit is recorded and retested under, and when the unit
                    states a serial of its own the two must agree
  --force           learn: learn from a unit that did not pass
  --station NAME    the station the unit was tested on (default: the host name)
  --operator NAME   who tested the unit
  --records URL     where records are kept: postgresql://[user@]host/db (or
                    postgresql:///db?host=/socket/dir) for a database shared by
                    the stations of a line, or a SQLite file: a path, sqlite:PATH
                    or sqlite://PATH, in a folder that exists; default:
                    $XDG_DATA_HOME/tavik/qc.sqlite (~/.local/share/tavik/qc.sqlite),
                    created on first use
  --csv             records, report: print the records as CSV (records: the
                    summary goes to standard error)
  --since TIME, --until TIME
                    records, report: only records that ended at or after
                    --since and before --until; TIME is UTC: 2026-12-15 (as
                    --until, the whole day), 2026-12-15T10:30 or
                    2026-12-15T10:30:15Z
  --station NAME, --profile NAME, --operator NAME, --serial SERIAL
                    records, report: only the records of that station,
                    profile, operator or serial
  --html FILE       report: write the report as one self-contained HTML page
  --json            report: print the report as one JSON object
  --listen ADDRESS:PORT
                    serve: where to listen (default 127.0.0.1:8080; 0.0.0.0:8080
                    serves the network; port 0 picks a free one)
  --help            show this text and exit
  --version         show the version and exit

A record that cannot be written (the database cannot be reached, refuses the
write or takes longer than 10 s) is kept in a local queue in the data
directory and written first the next time the database answers; check then
says "saved":false and why, and records says how many wait and why.

Exit status: 0 the unit passed (check) or the command succeeded; 1 the unit
failed (check), or learn refused a unit that did not pass; 2 a wrong option
(an unknown kind of --records URL, a records file in a folder that does not
exist), or a recording or profile that cannot be read; 3 the records cannot be
read or records still wait in the local queue (records), or a record could
neither be saved nor kept locally (check); 4 the unit is incomplete (check):
the station could not see all it did, so test it again.

See tavik-qc(1).
)";
}

} // namespace tavik
