/*
 * Decides which command-line arguments belong to records, report and serve, and checks them as a
 * set afterwards. ReadReportOption is called with the command already in the options and handles
 * one argument at a time, moving the index on when it takes a value. CheckReportOptions then looks
 * at rules that involve several options, and calls ParseListenAddress to try the serve address
 * early.
 */
#include "qctool/ReportOptions.h"

#include <charconv>

namespace tavik {

namespace {

// These two commands share the record filters; serve takes none of them here.
bool Filters(QcCommand c)
{
    return c == QcCommand::Records || c == QcCommand::Report;
}

} // namespace

ReadOption ReadReportOption(const std::vector<std::string>& args, std::size_t& i, QcToolOptions& o, std::string& error)
{
    const std::string& a = args[i];
    std::string* text = nullptr;
    bool time = false;
    if (Filters(o.command)) {
        if (a == "--since" || a == "--until") {
            text = a == "--since" ? &o.filter.since : &o.filter.until;
            time = true;
        } else if (a == "--station") {
            text = &o.filter.station;
        } else if (a == "--profile") {
            text = &o.filter.profile;
        } else if (a == "--operator") {
            text = &o.filter.operatorName;
        } else if (a == "--serial") {
            text = &o.filter.serial;
        }
    }
    // Not an else of the filter block: report takes both the filters and its output forms.
    if (o.command == QcCommand::Report) {
        if (a == "--json" || a == "--csv") {
            (a == "--json" ? o.json : o.csv) = true;
            return ReadOption::Read;
        }
        if (a == "--html")
            text = &o.htmlFile;
    }
    if (o.command == QcCommand::Serve && a == "--listen")
        text = &o.listen;
    // No target was picked, so the argument is either unknown here or belongs to another command,
    // as --station does under serve.
    if (!text)
        return ReadOption::NotOne;
    if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return ReadOption::Bad;
    }
    // Leaves i on the value, so the caller's own step goes to the next option. The reference a was
    // bound earlier and still names the option.
    const std::string& value = args[++i];
    if (time) {
        if (!ParseFilterTime(value, a == "--until", *text, error)) {
            error = a + ": " + error;
            return ReadOption::Bad;
        }
        return ReadOption::Read;
    }
    *text = value;
    return ReadOption::Read;
}

bool CheckReportOptions(const QcToolOptions& o, std::string& error)
{
    // The three flags add up as 0 or 1: --html with --json gives 2 and no form gives 0, both
    // refused.
    if (o.command == QcCommand::Report && (!o.htmlFile.empty()) + o.json + o.csv != 1) {
        error = "report needs one of --html FILE, --json or --csv";
        return false;
    }
    if (o.command == QcCommand::Serve) {
        std::string host;
        int port = 0;
        if (!ParseListenAddress(o.listen, host, port, error)) {
            error = "--listen: " + error;
            return false;
        }
    }
    // This compares text, so it relies on ParseFilterTime having written both ends in a form that
    // sorts by time. Equal ends are refused too.
    if (!o.filter.since.empty() && !o.filter.until.empty() && o.filter.until <= o.filter.since) {
        error = "--until must come after --since";
        return false;
    }
    return true;
}

bool ParseListenAddress(const std::string& text, std::string& host, int& port, std::string& error)
{
    // The last colon is the separator, since an IPv6 address has colons of its own: "[::1]:8080"
    // splits at index 5 into "[::1]" and "8080".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        error = "'" + text + "' is not ADDRESS:PORT (127.0.0.1:8080, [::1]:8080, 0.0.0.0:8080)";
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string digits = text.substr(colon + 1);
    // from_chars stops at the first character it cannot use, so "80x" is caught by the end check,
    // "-1" by the range and a number too big for int by ec.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535) {
        error = "'" + digits + "' is not a port (0 to 65535; 0 picks a free one)";
        return false;
    }
    if (host.empty() || host.find_first_of("[] ") != std::string::npos) {
        error = "'" + text + "' does not name an address";
        return false;
    }
    return true;
}

} // namespace tavik
