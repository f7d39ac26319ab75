/*
 * Builds complete HTML pages as strings: the line report, the attempts of one unit, and a plain
 * message. All three start with Head, which leaves the body open, add a header with Meta, append
 * their sections in reading order and close the document themselves. Plain text is escaped where
 * it enters the markup, while helpers that return finished markup, such as Link, Tile or the chart
 * functions, are appended as they are; escaping their result again would show tags as text.
 * ReportPageOptions::live decides whether the report reloads itself and carries navigation and
 * links. The helpers share no mutable state, so the output depends on the arguments alone.
 */
#include "qctool/ReportHtml.h"

#include "qctool/HtmlText.h"
#include "qctool/ReportCharts.h"

#include <algorithm>
#include <set>

namespace tavik {

namespace {

// Caps the rows of LatestTable and nothing else; yields, charts and group tables still come from
// the whole report. With 250 records, 100 are listed and a line below gives both numbers.
constexpr std::size_t kLatestShown = 100;

// Class names here are a contract with the functions below: the tones good, warn and bad come from
// YieldTone and SummaryTiles, and verdict-pass, verdict-fail and verdict-incomplete are assembled
// from the verdict text. Renaming one side silently drops the colour. The raw string ends at the
// first closing parenthesis followed by a double quote, so the CSS must not contain that pair.
const char* kStyle = R"(
body{font-family:"Noto Sans","DejaVu Sans",Arial,sans-serif;color:#263238;margin:0 auto;max-width:1100px;padding:16px 24px;font-size:14px;background:#fff}
h1{font-size:24px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 8px;border-bottom:2px solid #cfd8dc;padding-bottom:4px}
h3{font-size:15px;margin:16px 0 6px}.meta{color:#546e7a;margin:0 0 8px}
nav{background:#eceff1;border-radius:6px;padding:8px 12px;margin:8px 0;line-height:1.9}
nav span.group{margin-right:18px;white-space:nowrap}nav b{color:#37474f}
a{color:#1565c0;text-decoration:none}a:hover{text-decoration:underline}a.current{font-weight:bold;color:#263238}
.tiles{display:flex;flex-wrap:wrap;gap:10px;margin:8px 0}
.tile{border:1px solid #cfd8dc;border-radius:6px;padding:8px 14px;min-width:120px}
.tile .v{font-size:26px;font-weight:bold;display:block}.tile .k{color:#546e7a;font-size:12px}
.good{color:#2e7d32}.bad{color:#c62828}.warn{color:#ef6c00}
table{border-collapse:collapse;margin:6px 0;font-size:13px}th,td{border-bottom:1px solid #e0e0e0;padding:3px 10px 3px 0;text-align:left;vertical-align:top}
th{color:#455a64;font-weight:600}td.n,th.n{text-align:right}tr:nth-child(even) td{background:#fafafa}
.charts{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-start}svg{font-size:12px;fill:#263238;max-width:100%;height:auto}
.measurement{border:1px solid #e0e0e0;border-radius:6px;padding:4px 14px 10px;margin:12px 0;break-inside:avoid}
.flags{color:#c62828}.empty{color:#78909c;font-style:italic}
.verdict-pass{color:#2e7d32;font-weight:600}.verdict-fail{color:#c62828;font-weight:600}.verdict-incomplete{color:#ef6c00;font-weight:600}
@media print{nav,.download{display:none}body{max-width:none;padding:0}section,.measurement,table{break-inside:avoid}a{color:inherit}}
)";

// Takes the title as plain text and escapes it here, so callers must not escape it first. The
// returned markup ends inside an open body, which the caller has to close.
std::string Head(const std::string& title, const ReportPageOptions& o)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    // The reload is a meta tag, which keeps the page free of script. A page made without a live
    // query stays as it was written.
    if (o.live)
        out += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(o.refreshSeconds) + "\">";
    return out + "<title>" + HtmlEscape(title) + "</title><style>" + kStyle + "</style></head><body>\n";
}

// Returns plain text, which Meta escapes. Empty fields are skipped, so station A with operator B
// gives "station A · operator B", and a filter with nothing set gives "all records".
std::string FilterText(const RecordFilter& f)
{
    std::string out;
    // The separator depends on what is already in out, not on the position of the field, so a
    // skipped field leaves no stray dot.
    auto add = [&out](const char* what, const std::string& value) {
        if (!value.empty())
            out += (out.empty() ? "" : " · ") + std::string(what) + " " + value;
    };
    add("since", f.since);
    add("until", f.until);
    add("station", f.station);
    add("profile", f.profile);
    add("operator", f.operatorName);
    add("serial", f.serial);
    return out.empty() ? "all records" : out;
}

std::string Meta(const ReportPageOptions& o)
{
    std::string out = "<p class=\"meta\">" + HtmlEscape(FilterText(o.filter)) + " — from " + HtmlEscape(o.source)
        + " — made " + HtmlEscape(o.generatedAt);
    if (o.live)
        out += " — reloads every " + std::to_string(o.refreshSeconds) + " s";
    return out + "</p>\n";
}

// Escapes the finished address as a whole, because an ampersand between query parameters has to be
// written as an entity inside an attribute. The result is ready for href and must not be escaped
// again.
std::string Href(const std::string& path, const DashboardQuery& q)
{
    return HtmlEscape(path + DashboardQueryString(q));
}

// Expects text unescaped. The current flag only adds a class for the style sheet; the entry
// remains a working link.
std::string Link(const std::string& path, const DashboardQuery& q, const std::string& text, bool current)
{
    return std::string("<a href=\"") + Href(path, q) + "\"" + (current ? " class=\"current\"" : "") + ">"
        + HtmlEscape(text) + "</a>";
}

// Makes a missing name visible in a table or list. The result is still plain text, so callers
// escape it.
std::string Name(const std::string& name)
{
    return name.empty() ? "(none)" : name;
}

// Works by copying the current query and changing one dimension per link, so picking a station
// keeps the chosen profile, operator and time. Profile links come from the records passed in, so a
// profile without a matching record is not offered; "all" is the way to widen the choice again.
std::string Nav(const LineReport& report, const std::vector<UnitRecord>& records, const DashboardQuery& q)
{
    std::string out = "<nav><span class=\"group\"><b>Time:</b> ";
    // The first element is spelled as std::pair because it alone gives the list its element type;
    // the bare braces after it deduce nothing. 168 is 7 × 24 hours.
    for (const auto& [hours, label] : { std::pair { 8, "last 8 h" }, { 24, "24 h" }, { 168, "7 days" } }) {
        DashboardQuery t = q;
        t.hours = hours;
        // A window in hours replaces explicit bounds, so the link never carries both kinds of time
        // limit.
        t.since.clear();
        t.until.clear();
        out += Link("/", t, label, q.hours == hours) + " ";
    }
    DashboardQuery all = q;
    all.hours = 0;
    all.since.clear();
    all.until.clear();
    // Marked as current only if no time limit of either kind is set. With hours at 0 but a since
    // bound present, none of the four time links is highlighted.
    out += Link("/", all, "all", q.hours == 0 && q.since.empty() && q.until.empty()) + "</span>";

    out += "<span class=\"group\"><b>Station:</b> ";
    // One copy serves the whole group: the loop overwrites its station for each link and leaves
    // the other fields alone.
    DashboardQuery s = q;
    s.station.clear();
    out += Link("/", s, "all", q.station.empty());
    for (const GroupSummary& g : report.stations) {
        s.station = g.key;
        // An empty station in the query stands for "all", so a link for the group without a
        // station name would select everything instead of that group.
        if (!g.key.empty())
            out += " " + Link("/", s, g.key, q.station == g.key);
    }
    out += "</span><span class=\"group\"><b>Profile:</b> ";
    // Records repeat their profile, one per attempt; the set reduces them to one link each and
    // gives a stable alphabetical order by character code.
    std::set<std::string> profiles;
    for (const UnitRecord& r : records)
        profiles.insert(r.profile);
    DashboardQuery p = q;
    p.profile.clear();
    out += Link("/", p, "all", q.profile.empty());
    for (const std::string& name : profiles) {
        p.profile = name;
        if (!name.empty())
            out += " " + Link("/", p, name, q.profile == name);
    }
    // The download links carry the page's query unchanged, so they ask for the same selection that
    // is on screen.
    out += "</span><span class=\"group download\"><b>Data:</b> " + Link("/report.json", q, "JSON", false) + " "
        + Link("/report.csv", q, "CSV", false) + "</span>";
    // Operators are not offered as a list. This group appears only while the query names one, and
    // its single link removes that restriction and keeps the rest.
    if (!q.operatorName.empty()) {
        DashboardQuery o = q;
        o.operatorName.clear();
        out += "<span class=\"group\"><b>Operator:</b> " + HtmlEscape(q.operatorName) + " ("
            + Link("/", o, "all", false) + ")</span>";
    }
    return out + "</nav>\n";
}

// Only value is escaped. The id, label and tone go in as written, so they must stay literals from
// this code and never text from a record.
std::string Tile(const char* id, const std::string& value, const char* label, const char* tone = "")
{
    return std::string("<div class=\"tile\"><span class=\"v ") + tone + "\" id=\"" + id + "\">" + HtmlEscape(value)
        + "</span><span class=\"k\">" + label + "</span></div>";
}

// Takes a fraction, not a percentage, and both thresholds belong to the better tone: 0.95 is good,
// 0.90 is warn, 0.85 is still warn and 0.84 is bad. A NaN fails both comparisons and ends up as
// bad.
const char* YieldTone(double y)
{
    return y >= 0.95 ? "good" : y >= 0.85 ? "warn" : "bad";
}

// The failed and incomplete tiles get their colour only above zero, so a clean run shows neutral
// zeros.
std::string SummaryTiles(const RecordSummary& s)
{
    return "<div class=\"tiles\">" + Tile("units", std::to_string(s.units), "units")
        + Tile("first-pass-yield", PercentText(s.firstPassYield), "first-pass yield", YieldTone(s.firstPassYield))
        + Tile("final-yield", PercentText(s.finalYield), "final yield", YieldTone(s.finalYield))
        + Tile("retests", std::to_string(s.retests), "retests") + Tile("records", std::to_string(s.records), "records")
        + Tile("passed", std::to_string(s.passed), "passed", "good")
        + Tile("failed", std::to_string(s.failed), "failed", s.failed ? "bad" : "")
        + Tile("incomplete", std::to_string(s.incomplete), "incomplete", s.incomplete ? "warn" : "")
        + "</div>\n<p class=\"meta\">A retested serial is one unit: first-pass yield counts its first attempt, final "
          "yield its latest.</p>\n";
}

// Serves both stations and hours. A row is linked only if the page is live, stationLinks is set
// and the key is not empty; the hour table passes false, since putting an hour into the station
// filter would match the wrong field.
std::string GroupTable(const std::vector<GroupSummary>& groups, const char* keyName, const char* id,
    const std::optional<DashboardQuery>& live, bool stationLinks)
{
    std::string out = std::string("<table id=\"") + id + "\"><tr><th>" + keyName
        + "</th><th class=\"n\">units</th><th class=\"n\">records</th><th class=\"n\">retests</th>"
          "<th class=\"n\">first-pass yield</th><th class=\"n\">final yield</th><th class=\"n\">failed</th>"
          "<th class=\"n\">incomplete</th><th>most frequent failure</th></tr>";
    for (const GroupSummary& g : groups) {
        const RecordSummary& s = g.summary;
        // From here on key holds markup, not text. Link receives the raw g.key because it escapes
        // by itself; handing it this escaped string would encode the name twice.
        std::string key = HtmlEscape(Name(g.key));
        if (live && stationLinks && !g.key.empty()) {
            DashboardQuery q = *live;
            q.station = g.key;
            key = Link("/", q, g.key, false);
        }
        // The last column shows the first entry of failedItems as the most frequent, so it relies
        // on that list being sorted by falling count. The check for an empty list must come before
        // the index.
        out += "<tr><td>" + key + "</td><td class=\"n\">" + std::to_string(s.units) + "</td><td class=\"n\">"
            + std::to_string(s.records) + "</td><td class=\"n\">" + std::to_string(s.retests) + "</td><td class=\"n\">"
            + PercentText(s.firstPassYield) + "</td><td class=\"n\">" + PercentText(s.finalYield)
            + "</td><td class=\"n\">" + std::to_string(s.failed) + "</td><td class=\"n\">"
            + std::to_string(s.incomplete) + "</td><td>"
            + (s.failedItems.empty()
                    ? std::string()
                    : HtmlEscape(s.failedItems[0].first) + " (" + std::to_string(s.failedItems[0].second) + ")")
            + "</td></tr>";
    }
    return out + "</table>\n";
}

// Tests both limits first, so the later branches are reached only with one limit or none. The unit
// is left to the caller, and the result is not escaped.
std::string LimitsText(const MeasurementReport& m)
{
    if (m.lower && m.upper)
        return Num(*m.lower) + " … " + Num(*m.upper);
    if (m.lower)
        return "≥ " + Num(*m.lower);
    if (m.upper)
        return "≤ " + Num(*m.upper);
    return "none";
}

// A missing capability index prints as a dash, which keeps it distinct from a real value of 0.
std::string Optional(const std::optional<double>& v)
{
    return v ? Num(*v, 3) : std::string("–");
}

// Reads m.points and s.chart.flags as parallel lists: the flags at index i belong to the point at
// index i. Reordering one without the other would blame the wrong units.
std::string MeasurementSection(const MeasurementReport& m)
{
    const ProcessStats& s = m.stats;
    // Carries its own leading space, so a measurement without a unit gets no trailing blank. It is
    // raw text and is escaped at each use below.
    const std::string unit = m.unit.empty() ? "" : " " + m.unit;
    std::string out = "<div class=\"measurement\" id=\"m-" + HtmlEscape(m.name) + "\"><h3>" + HtmlEscape(m.name)
        + (m.unit.empty() ? std::string() : " <span class=\"meta\">(" + HtmlEscape(m.unit) + ")</span>") + "</h3>";
    out += "<table class=\"stats\"><tr><th class=\"n\">count</th><th class=\"n\">mean</th><th class=\"n\">std dev</th>"
           "<th class=\"n\">σ within</th><th class=\"n\">min</th><th class=\"n\">max</th><th>limits</th>"
           "<th class=\"n\">Cp</th><th class=\"n\">Cpk</th><th class=\"n\">Ppk</th><th class=\"n\">marginal</th>"
           "<th class=\"n\">fail</th></tr><tr><td class=\"n\">"
        + std::to_string(s.count) + "</td><td class=\"n\">" + Num(s.mean) + "</td><td class=\"n\">" + Num(s.stddev)
        + "</td><td class=\"n\">" + Num(s.chart.sigma) + "</td><td class=\"n\">" + Num(s.min) + "</td><td class=\"n\">"
        + Num(s.max) + "</td><td>" + HtmlEscape(LimitsText(m) + unit) + "</td><td class=\"n cp\">" + Optional(s.cp)
        + "</td><td class=\"n cpk\">" + Optional(s.cpk) + "</td><td class=\"n\">" + Optional(s.ppk)
        + "</td><td class=\"n\">" + std::to_string(m.marginal) + "</td><td class=\"n\">" + std::to_string(m.failed)
        + "</td></tr></table>";
    out += "<div class=\"charts\">" + HistogramSvg(m) + ControlChartSvg(m) + "</div>";
    if (m.flagged == 0) {
        out += "<p class=\"meta rules-clear\">No control rule fires.</p>";
    } else {
        out += "<p class=\"flags\">" + std::to_string(m.flagged) + " of " + std::to_string(s.count)
            + " points flagged:</p><ul class=\"flags\">";
        // Counts printed entries, not visited points, so unflagged points do not use up the ten
        // places. With 12 flagged among 40 points, the heading says 12 of 40 and the list holds
        // the newest ten. The loop compares before it decrements, which lets the unsigned index
        // reach 0 without wrapping.
        std::size_t listed = 0;
        // Newest first: the drift going on now matters most; the chart shows them all.
        for (std::size_t i = m.points.size(); i-- > 0 && listed < 10;) {
            // The flags may be shorter than the points; a point past their end counts as
            // unflagged. The range test has to stand first, as the second one indexes the list.
            if (i >= s.chart.flags.size() || s.chart.flags[i].empty())
                continue;
            const MeasurementPoint& p = m.points[i];
            // One point can break several rules at once, so they are joined into a single entry
            // instead of taking several places in the list.
            std::string rules;
            for (ControlRule r : s.chart.flags[i])
                rules += (rules.empty() ? "" : ", ") + ControlRuleText(r);
            out += "<li class=\"rule-flag\">" + HtmlEscape(Name(p.serial)) + " (" + HtmlEscape(p.endedAt) + ", "
                + HtmlEscape(Name(p.station)) + "): " + Num(p.value) + HtmlEscape(unit) + " — " + HtmlEscape(rules)
                + "</li>";
            ++listed;
        }
        out += "</ul>";
    }
    return out + "</div>\n";
}

// Without a serial there is nothing to look a unit up by, so that cell is never a link. A live
// link carries the serial alone and drops the page's other filters.
std::string SerialCell(const UnitRecord& r, bool live)
{
    if (r.serial.empty())
        return "<td class=\"empty\">(no serial)</td>";
    if (!live)
        return "<td class=\"serial\">" + HtmlEscape(r.serial) + "</td>";
    // Two encodings for two layers: UrlEncode keeps characters such as & or # inside the parameter
    // value, then HtmlEscape fits the address into the attribute. Swapping them would put HTML
    // entities into the serial that is looked up.
    return "<td class=\"serial\"><a href=\"" + HtmlEscape("/unit?serial=" + UrlEncode(r.serial)) + "\">"
        + HtmlEscape(r.serial) + "</a></td>";
}

// The verdict doubles as the class suffix. One that the style sheet does not name still prints,
// just without colour.
std::string VerdictCell(const std::string& verdict)
{
    return "<td class=\"verdict-" + HtmlEscape(verdict) + "\">" + HtmlEscape(verdict) + "</td>";
}

std::string FailedNames(const UnitRecord& r)
{
    std::string out;
    for (const ItemResult& i : r.items) {
        if (ItemFailed(i.status))
            out += (out.empty() ? "" : ", ") + i.item;
    }
    return out;
}

// Does not sort: it takes the front of the list, so records must arrive newest first for the
// heading to be true.
std::string LatestTable(const std::vector<UnitRecord>& records, bool live)
{
    std::string out = "<table id=\"latest\"><tr><th>ended (UTC)</th><th>serial</th><th class=\"n\">attempt</th>"
                      "<th>verdict</th><th>station</th><th>operator</th><th>profile</th><th>failed items</th>"
                      "<th>note</th></tr>";
    for (std::size_t i = 0; i < records.size() && i < kLatestShown; ++i) {
        const UnitRecord& r = records[i];
        out += "<tr><td>" + HtmlEscape(r.endedAt) + "</td>" + SerialCell(r, live) + "<td class=\"n\">"
            + std::to_string(r.attempt) + "</td>" + VerdictCell(r.verdict) + "<td>" + HtmlEscape(r.station)
            + "</td><td>" + HtmlEscape(r.operatorName) + "</td><td>" + HtmlEscape(r.profile) + "</td><td>"
            + HtmlEscape(FailedNames(r)) + "</td><td>" + HtmlEscape(r.note) + "</td></tr>";
    }
    out += "</table>\n";
    // The note appears only if rows were left out; exactly 100 records are listed without it.
    if (records.size() > kLatestShown)
        out += "<p class=\"meta\">The latest " + std::to_string(kLatestShown) + " of " + std::to_string(records.size())
            + " records.</p>\n";
    return out;
}

} // namespace

// Puts the precomputed report and the raw records on one page. Both must stem from the same
// selection, because the figures and charts come from report while the profile links and the
// latest table come from records.
std::string ReportPageHtml(const LineReport& report, const std::vector<UnitRecord>& records, const ReportPageOptions& o)
{
    std::string out = Head("Line report", o) + "<header><h1>Line report</h1>" + Meta(o);
    if (o.live)
        out += Nav(report, records, *o.live);
    out += "</header>\n<section id=\"summary\"><h2>Yield</h2>" + SummaryTiles(report.overall) + "</section>\n";
    // An empty selection still gets the header and, when live, the navigation, so the reader can
    // widen the filter from here. This return has to close the document itself.
    if (records.empty()) {
        out += "<p class=\"empty\">No records match.</p>";
        return out + "</body></html>\n";
    }

    out += "<section id=\"pareto\"><h2>Failed items</h2>";
    // Chart and table are fed from the same entries in the same order, so the bars and the rows
    // correspond.
    if (report.pareto.empty()) {
        out += "<p class=\"empty\">No item failed.</p>";
    } else {
        out += ParetoSvg(report.pareto)
            + "<table id=\"pareto-table\"><tr><th>item</th><th class=\"n\">records</th><th class=\"n\">share</th>"
              "<th class=\"n\">cumulative</th></tr>";
        for (const ParetoEntry& e : report.pareto) {
            out += "<tr class=\"pareto-item\"><td>" + HtmlEscape(e.item) + "</td><td class=\"n\">"
                + std::to_string(e.count) + "</td><td class=\"n\">" + PercentText(e.share) + "</td><td class=\"n\">"
                + PercentText(e.cumulative) + "</td></tr>";
        }
        out += "</table>";
    }
    out += "</section>\n<section id=\"stations\"><h2>By station</h2>"
        + GroupTable(report.stations, "station", "station-table", o.live, true) + "</section>\n";
    out += "<section id=\"hours\"><h2>By hour (UTC)</h2>" + HoursSvg(report.hours)
        + GroupTable(report.hours, "hour", "hour-table", o.live, false) + "</section>\n";
    if (!report.measurements.empty()) {
        // This text describes calculations done elsewhere, so a change to how σ or the indices are
        // computed needs a change here too. By its formula, an average moving range of 2.256 gives
        // a σ within of 2.
        out += "<section id=\"measurements\"><h2>Measurements</h2><p class=\"meta\">Cp and Cpk against σ within (the "
               "average moving range / 1.128, as on the control chart; one-sided with one limit), Ppk against the "
               "standard deviation. The control chart plots every value in time order with its 3σ limits; red "
               "points break a Western Electric rule.</p>";
        for (const MeasurementReport& m : report.measurements)
            out += MeasurementSection(m);
        out += "</section>\n";
    }
    out += "<section id=\"records\"><h2>Latest records</h2>" + LatestTable(records, o.live.has_value())
        + "</section>\n";
    return out + "</body></html>\n";
}

// Lists the attempts in the order given, without sorting. An empty list yields a complete page
// with a message, so a caller needs no special case for an unknown serial.
std::string UnitPageHtml(const std::string& serial, const std::vector<UnitRecord>& attempts, const ReportPageOptions& o)
{
    // The serial is passed raw to Head, which escapes the title, and is escaped separately for the
    // heading.
    std::string out = Head("Unit " + serial, o) + "<header><h1>Unit " + HtmlEscape(serial) + "</h1>" + Meta(o);
    if (o.live)
        out += "<nav><a href=\"" + Href("/", *o.live) + "\">← line report</a></nav>";
    out += "</header>\n";
    if (attempts.empty())
        return out + "<p class=\"empty\">No record of this serial matches.</p></body></html>\n";
    for (const UnitRecord& r : attempts) {
        out += "<section class=\"attempt\"><h2>Attempt " + std::to_string(r.attempt) + ": <span class=\"verdict-"
            + HtmlEscape(r.verdict) + "\">" + HtmlEscape(r.verdict) + "</span></h2><table>";
        // The list holds pointers into r, which outlives the loop, so no strings are copied. Its
        // type is written out because nested braces alone cannot be deduced. Empty fields keep
        // their row, which gives every attempt the same layout.
        for (const auto& [label, value] : std::initializer_list<std::pair<const char*, const std::string*>> {
                 { "started", &r.startedAt }, { "ended", &r.endedAt }, { "station", &r.station },
                 { "operator", &r.operatorName }, { "profile", &r.profile }, { "product", &r.productName },
                 { "vendor id", &r.vendorId }, { "product id", &r.productId }, { "firmware", &r.firmware },
                 { "stated serial", &r.statedSerial }, { "note", &r.note } }) {
            out += std::string("<tr><th>") + label + "</th><td>" + HtmlEscape(*value) + "</td></tr>";
        }
        out += "</table><h3>Items</h3><table><tr><th>item</th><th>result</th><th>measured</th><th>expected</th></tr>";
        for (const ItemResult& i : r.items) {
            out += "<tr><td>" + HtmlEscape(i.item) + "</td><td>" + HtmlEscape(std::string(ItemStatusName(i.status)))
                + "</td><td>" + HtmlEscape(i.measured) + "</td><td>" + HtmlEscape(i.expected) + "</td></tr>";
        }
        out += "</table>";
        // Unlike the items table, which always prints its header, this one is left out entirely
        // for an attempt without measurements.
        if (!r.measurements.empty()) {
            out += "<h3>Measurements</h3><table><tr><th>name</th><th class=\"n\">value</th><th>unit</th><th>limits</th>"
                   "<th>result</th></tr>";
            for (const Measurement& m : r.measurements) {
                out += "<tr><td>" + HtmlEscape(m.name) + "</td><td class=\"n\">" + Num(m.value, 6) + "</td><td>"
                    + HtmlEscape(m.unit) + "</td><td>" + HtmlEscape(LimitText(m)) + "</td><td>"
                    + HtmlEscape(std::string(MeasurementResultName(m.Result()))) + "</td></tr>";
            }
            out += "</table>";
        }
        out += "</section>\n";
    }
    return out + "</body></html>\n";
}

// The link back goes to the bare start page, without the query, so a query that was refused is not
// sent again. With a live query set, Head makes this page reload too, so it tries again by itself.
std::string MessagePageHtml(const std::string& title, const std::string& message, const ReportPageOptions& o)
{
    return Head(title, o) + "<header><h1>" + HtmlEscape(title) + "</h1>" + Meta(o) + "</header><p class=\"bad\">"
        + HtmlEscape(message) + "</p><p><a href=\"/\">line report</a></p></body></html>\n";
}

} // namespace tavik
