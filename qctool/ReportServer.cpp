/*
 * Answers HTTP requests with pages, JSON or CSV built from records that are read anew for each
 * request. The constructor registers a method check and four routes; the routes share one loader,
 * which parses the query, opens the store and answers errors itself. Bind must succeed before Run,
 * which blocks while serving. Stop is meant for another thread and works with Run through three
 * atomic flags.
 */
#include "qctool/ReportServer.h"

#include "qc/LineReport.h"
#include "qc/RecordStore.h"
#include "qc/RecordSummary.h"
#include "qctool/DashboardQuery.h"
#include "qctool/ReportHtml.h"
#include "qctool/ReportJson.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace tavik {

namespace {

// Counted in bytes of the decoded parameter, not in characters.
constexpr std::size_t kMaxSerial = 200;

std::int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Responses built here go out through this one function, so the headers below apply to errors as
// well as to pages and data.
void Send(httplib::Response& res, int status, const std::string& body, const char* type)
{
    res.status = status;
    // No script runs on these pages at all; whatever a record holds stays text.
    res.set_header("Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'none'; frame-ancestors 'none'");
    // Keeps a browser from treating the CSV or JSON as some other type than the one stated.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    // Each answer is a reading of the moment, so neither browser nor proxy may keep it.
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, type);
}

constexpr const char* kHtml = "text/html; charset=utf-8";

// The request's parameters without `name`, which goes to `value` (checked to occur at most once).
bool TakeParam(httplib::Params& params, const std::string& name, std::string& value, std::string& error)
{
    // Params is a multimap: "?serial=A&serial=B" holds two entries, and picking one silently could
    // show the wrong unit.
    if (params.count(name) > 1) {
        error = "'" + name + "' is given more than once";
        return false;
    }
    // A missing parameter leaves value as it was and is no error; the caller decides whether it is
    // required.
    if (auto it = params.find(name); it != params.end()) {
        value = it->second;
        params.erase(it);
    }
    return true;
}

} // namespace

// The handlers keep a pointer to this object, which is why it cannot be copied and why it owns the
// server that holds them.
ReportServer::ReportServer(std::string recordsUrl, int refreshSeconds)
    : url_(std::move(recordsUrl))
    , refreshSeconds_(refreshSeconds)
    , server_(std::make_unique<httplib::Server>())
{
    httplib::Server& s = *server_;
    s.set_payload_max_length(4096);
    // Read-only: anything but GET and HEAD is refused before a handler sees it.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET" || req.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Allow", "GET, HEAD");
        Send(res, 405, "only GET and HEAD: this server never changes the records\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });

    // Reads the records a request asks for; false with the page already answered.
    auto load = [this](const httplib::Request& req, httplib::Response& res, ReportPageOptions& page,
                    std::vector<UnitRecord>& records, bool unitPage, std::string& serial) {
        // The page fields are filled before anything can fail, because the error pages are drawn
        // from them too.
        page.source = RedactUrl(url_);
        page.generatedAt = IsoTimeNowUtc();
        page.refreshSeconds = refreshSeconds_;
        // A copy, since the request is const and TakeParam removes what it reads.
        httplib::Params params = req.params;
        DashboardQuery query;
        std::string error;
        // A repeated serial makes TakeParam return false with its own error, and the && then keeps
        // that text from being overwritten by the length message.
        if (unitPage && TakeParam(params, "serial", serial, error) && (serial.empty() || serial.size() > kMaxSerial))
            error = "'serial' must be given, at most " + std::to_string(kMaxSerial) + " bytes";
        // On the unit page the serial is already gone from params, so the dashboard parser sees
        // just the remaining parameters.
        if (!error.empty() || !ParseDashboardQuery(params, query, error)) {
            Send(res, 400, MessagePageHtml("Bad request", error, page), kHtml);
            return false;
        }
        page.live = query;
        page.filter = DashboardFilter(query, NowMicros());
        if (unitPage) {
            // A unit's page is not held to the dashboard's filter: with the serial as the sole
            // condition, its older tests are found as well.
            page.filter = RecordFilter {};
            page.filter.serial = serial;
        }
        // Opened inside the request, so requests share no connection and a database that was down
        // is tried again next time.
        std::unique_ptr<RecordStore> store = RecordStore::OpenReadOnly(url_, error);
        if (!store || !store->List(records, page.filter, 0, error)) {
            // The page keeps reloading, so it recovers by itself once the database answers.
            Send(res, 503, MessagePageHtml("Records unavailable", error, page), kHtml);
            return false;
        }
        return true;
    };

    // When load returns false the response is already complete, so the handler must not write to
    // it again. The same holds for the other routes.
    s.Get("/", [load](const httplib::Request& req, httplib::Response& res) {
        ReportPageOptions page;
        std::vector<UnitRecord> records;
        std::string serial;
        if (load(req, res, page, records, false, serial))
            Send(res, 200, ReportPageHtml(BuildLineReport(records), records, page), kHtml);
    });
    s.Get("/unit", [load](const httplib::Request& req, httplib::Response& res) {
        ReportPageOptions page;
        std::vector<UnitRecord> records;
        std::string serial;
        // An unknown serial still gets a proper unit page, but with status 404 so that a program
        // can tell.
        if (load(req, res, page, records, true, serial))
            Send(res, records.empty() ? 404 : 200, UnitPageHtml(serial, records, page), kHtml);
    });
    s.Get("/report.json", [load](const httplib::Request& req, httplib::Response& res) {
        ReportPageOptions page;
        std::vector<UnitRecord> records;
        std::string serial;
        // Uses the same filter and time stamp that load put into the page, so the JSON states
        // exactly what was asked of the store.
        if (load(req, res, page, records, false, serial))
            Send(res, 200, LineReportJson(BuildLineReport(records), page.filter, page.generatedAt) + "\n",
                "application/json");
    });
    s.Get("/report.csv", [load](const httplib::Request& req, httplib::Response& res) {
        ReportPageOptions page;
        std::vector<UnitRecord> records;
        std::string serial;
        if (load(req, res, page, records, false, serial))
            Send(res, 200, RecordsToCsv(records), "text/csv; charset=utf-8");
    });
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the full
// type to delete it.
ReportServer::~ReportServer() = default;

bool ReportServer::Bind(const std::string& host, int port, std::string& error)
{
    // The two library calls answer differently, one with a port or -1 and the other with a bool;
    // both are brought to a port or -1. Asking for 0 may give 49152, which Port() then returns.
    port_ = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (address in use or not this machine's)";
        return false;
    }
    return true;
}

// runEntered_ is set before stopping_ is read, while Stop writes and reads them the other way
// round. Whichever comes first, at least one side sees the other: Run skips listening, or Stop
// waits for it.
bool ReportServer::Run()
{
    runEntered_ = true;
    // A Stop that came first counts as having served, so the result is true without listening.
    const bool served = stopping_ || server_->listen_after_bind();
    runReturned_ = true;
    return served;
}

void ReportServer::Stop()
{
    stopping_ = true;
    // The library's stop only ends a server already listening: wait (bounded) for Run to get there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Ends as soon as the server is running, Run has returned or two seconds are over; when Run
    // was never entered there is no wait.
    while (runEntered_ && !runReturned_ && !server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
}

} // namespace tavik
