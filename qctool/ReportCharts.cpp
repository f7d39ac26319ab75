/*
 * Draws the report's charts as SVG text: a Pareto of failed items, units per hour, and a histogram
 * and a control chart for a measurement. Each chart function starts the picture with Open, appends
 * shapes, mostly through Line, Text and Rect, and closes it itself. Coordinates are pixels with y
 * growing downward, so bars rise by subtracting from the bottom. Nothing is kept between calls,
 * and data is drawn in the order given. Names and serials are escaped where they enter the markup,
 * while colours and extra attributes are written as they stand.
 */
#include "qctool/ReportCharts.h"

#include "qctool/HtmlText.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

constexpr const char* kPass = "#2e7d32";
// The same red is spelled out again in the limit labels of HistogramSvg and the flagged points of
// ControlChartSvg, and kInk in the plain points, so a change of colour has to be made there too.
constexpr const char* kFail = "#c62828";
constexpr const char* kIncomplete = "#ef8f00";
constexpr const char* kInk = "#263238";
constexpr const char* kFaint = "#b0bec5";

// Leaves the svg element open: each caller has to add the closing tag, on its early returns too.
// The viewBox equals the width and height, so one unit is one pixel at natural size.
std::string Open(int width, int height, const std::string& label)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " "
        + std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height)
        + "\" aria-label=\"" + HtmlEscape(label) + "\">";
}

// extra is pasted in as further attributes without escaping, so it has to be fixed text from the
// code and not data. The same goes for Text.
std::string Line(double x1, double y1, double x2, double y2, const char* colour, const char* extra = "")
{
    return "<line x1=\"" + Num(x1, 6) + "\" y1=\"" + Num(y1, 6) + "\" x2=\"" + Num(x2, 6) + "\" y2=\"" + Num(y2, 6)
        + "\" stroke=\"" + colour + "\" " + extra + "/>";
}

std::string Text(double x, double y, const std::string& text, const char* anchor = "start", const char* extra = "")
{
    return "<text x=\"" + Num(x, 6) + "\" y=\"" + Num(y, 6) + "\" text-anchor=\"" + anchor + "\" " + extra + ">"
        + HtmlEscape(text) + "</text>";
}

// A title becomes a child element, which browsers show as a tooltip; without one the element
// closes itself. Negative sizes are raised to 0 because SVG does not allow them.
std::string Rect(double x, double y, double w, double h, const char* fill, const std::string& title = {})
{
    std::string out = "<rect x=\"" + Num(x, 6) + "\" y=\"" + Num(y, 6) + "\" width=\"" + Num(std::max(w, 0.0), 6)
        + "\" height=\"" + Num(std::max(h, 0.0), 6) + "\" fill=\"" + fill + "\"";
    if (title.empty())
        return out + "/>";
    return out + "><title>" + HtmlEscape(title) + "</title></rect>";
}

} // namespace

// Used in the tooltips of flagged points. With no default case a compiler can warn when a rule is
// added to the enum but not here; the empty string is left for a value no case names.
std::string ControlRuleText(ControlRule rule)
{
    switch (rule) {
    case ControlRule::BeyondThreeSigma:
        return "rule 1: beyond 3σ";
    case ControlRule::TwoOfThreeBeyondTwoSigma:
        return "rule 2: 2 of 3 beyond 2σ";
    case ControlRule::FourOfFiveBeyondOneSigma:
        return "rule 3: 4 of 5 beyond 1σ";
    case ControlRule::EightOnOneSide:
        return "rule 4: 8 in a row on one side";
    }
    return "";
}

std::string ParetoSvg(const std::vector<ParetoEntry>& pareto)
{
    // Only the first ten entries are drawn. They have to arrive sorted: the label says most
    // frequent first, but nothing sorts them here.
    const std::size_t shown = std::min<std::size_t>(pareto.size(), 10);
    const int rowH = 24;
    const int width = 640;
    const int labelW = 190;
    const int barW = 330;
    // Three entries give 3 * 24 + 10 = 82 px.
    const int height = static_cast<int>(shown) * rowH + 10;
    // Starts at 1 so that the division below is never by zero, even if all counts are 0.
    int most = 1;
    for (std::size_t i = 0; i < shown; ++i)
        most = std::max(most, pareto[i].count);
    std::string out = Open(width, height, "Failed items, most frequent first");
    for (std::size_t i = 0; i < shown; ++i) {
        const ParetoEntry& e = pareto[i];
        const double y = 5 + static_cast<double>(i) * rowH;
        // The largest count fills the whole 330 px: counts of 8 and 2 give bars of 330 and 82.5.
        const double w = barW * static_cast<double>(e.count) / most;
        out += Text(labelW - 8, y + 16, e.item, "end");
        out += Rect(labelW, y + 3, w, rowH - 6, kFail, e.item + ": " + std::to_string(e.count));
        // The cumulative share comes with the entry, so the cut at ten rows does not change it.
        out += Text(labelW + w + 6, y + 16, std::to_string(e.count) + "  (" + PercentText(e.cumulative) + " cum.)");
    }
    return out + "</svg>";
}

std::string HoursSvg(const std::vector<GroupSummary>& hours)
{
    const int width = 720;
    const int height = 200;
    const double left = 40;
    const double bottom = height - 30;
    const double top = 24; // below the legend
    int most = 1;
    for (const GroupSummary& h : hours)
        most = std::max(most, h.summary.units);
    // The hours share 670 px equally, so 24 of them get about 27.9 each. The lower bound of 1
    // covers an empty list.
    const double slot = (width - left - 10) / std::max<double>(1, static_cast<double>(hours.size()));
    // Pixels per unit: when the busiest hour has 10 units, this is 146 / 10 = 14.6.
    const double scale = (bottom - top) / most;
    std::string out = Open(width, height, "Units per hour by verdict");
    out += Line(left, bottom, width - 10, bottom, kInk);
    double legendX = width - 250;
    for (const auto& [label, colour] :
        { std::pair { "passed", kPass }, { "failed", kFail }, { "incomplete", kIncomplete } }) {
        out += Rect(legendX, 4, 10, 10, colour);
        out += Text(legendX + 14, 13, label, "start", "font-size=\"11\"");
        legendX += 75;
    }
    out += Text(left - 6, top + 10, std::to_string(most), "end");
    out += Text(left - 6, bottom, "0", "end");
    // Label about every 60 px so the hours never overlap.
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(60 / slot)));
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const RecordSummary& s = hours[i].summary;
        const double x = left + static_cast<double>(i) * slot + slot * 0.1;
        const double w = slot * 0.8;
        double y = bottom;
        // All parts of a bar carry the same tooltip, so pointing anywhere on it shows the full
        // split.
        const std::string title = hours[i].key + ":00 UTC: " + std::to_string(s.passed) + " passed, "
            + std::to_string(s.failed) + " failed, " + std::to_string(s.incomplete) + " incomplete";
        for (const auto& [n, colour] :
            { std::pair { s.passed, kPass }, { s.failed, kFail }, { s.incomplete, kIncomplete } }) {
            // The parts are stacked from the axis up. y moves first because a rect is placed by
            // its top edge: at 14.6 px per unit, 5 passed fill 73 px and 1 failed takes the 14.6
            // above them.
            y -= n * scale;
            out += Rect(x, y, w, n * scale, colour, title);
        }
        // With 24 hours, 60 / 27.9 rounds up to 3, so every third hour is labelled.
        if (i % every == 0) {
            // A key shorter than 13 characters is shown whole, which also keeps substr within the
            // string.
            const std::string& key = hours[i].key;
            // "12-15 10h": the day and the hour of 2026-12-15T10.
            const std::string label = key.size() >= 13 ? key.substr(5, 5) + " " + key.substr(11, 2) + "h" : key;
            out += Text(x + w / 2, bottom + 16, label, "middle", "font-size=\"11\"");
        }
    }
    return out + "</svg>";
}

std::string HistogramSvg(const MeasurementReport& m)
{
    const Histogram& h = m.stats.histogram;
    const int width = 360;
    const int height = 200;
    const double left = 30;
    const double right = width - 10;
    const double top = 22;
    const double bottom = height - 28;
    std::string out = Open(width, height, "Histogram of " + m.name);
    // No bins, or a width that is zero, negative or NaN, gives an empty picture, as the scale
    // below needs a positive range. Written as a negated test because NaN fails every comparison.
    if (h.counts.empty() || !(h.width > 0))
        return out + "</svg>";
    const double high = h.low + h.width * static_cast<double>(h.counts.size());
    // A margin on both sides, so a limit on the edge keeps its label inside.
    const double from = h.low - (high - h.low) * 0.12;
    const double to = high + (high - h.low) * 0.12;
    // Maps the widened range onto 320 px. Ten bins of width 1 from 0 give -1.2 to 11.2, which puts
    // the value 0 at about x = 61.
    const auto x = [&](double v) { return left + (v - from) / (to - from) * (right - left); };
    const int most = std::max(1, *std::max_element(h.counts.begin(), h.counts.end()));
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const double edge = h.low + h.width * static_cast<double>(i);
        const double barH = (bottom - top) * h.counts[i] / most;
        // One pixel is left free on each side of a bar. The bins share about 258 px, so from 130
        // bins on the width would fall below zero and Rect raises it to 0.
        out += Rect(x(edge) + 1, bottom - barH, x(edge + h.width) - x(edge) - 2, barH, "#546e7a",
            Num(edge) + " – " + Num(edge + h.width) + ": " + std::to_string(h.counts[i]));
    }
    out += Line(left, bottom, right, bottom, kInk);
    out += Text(x(h.low), bottom + 16, Num(h.low), "middle", "font-size=\"11\"");
    out += Text(x(high), bottom + 16, Num(high), "middle", "font-size=\"11\"");
    out += Text(left - 4, top + 8, std::to_string(most), "end", "font-size=\"11\"");
    // Either limit may be absent and is then left out, so a one-sided measurement shows a single
    // line.
    for (const auto& [limit, name] : { std::pair { m.lower, "LSL" }, { m.upper, "USL" } }) {
        if (!limit)
            continue;
        out += Line(x(*limit), top - 6, x(*limit), bottom, kFail, "stroke-width=\"2\" stroke-dasharray=\"5 3\"");
        out += Text(
            x(*limit), top - 9, std::string(name) + " " + Num(*limit), "middle", "font-size=\"11\" fill=\"#c62828\"");
    }
    // Drawn last, so the mean stays visible over the bars.
    out += Line(x(m.stats.mean), top, x(m.stats.mean), bottom, "#1565c0", "stroke-width=\"1.5\"");
    return out + "</svg>";
}

std::string ControlChartSvg(const MeasurementReport& m)
{
    const ControlChart& c = m.stats.chart;
    const int width = 640;
    const int height = 200;
    const double left = 10;
    const double right = width - 90;
    const double top = 10;
    const double bottom = height - 14;
    std::string out = Open(width, height, "Individuals control chart of " + m.name);
    if (m.points.empty())
        return out + "</svg>";
    // The range covers the control limits and every point, so an outlier stays on the canvas.
    double lo = c.lowerLimit;
    double hi = c.upperLimit;
    for (const MeasurementPoint& p : m.points) {
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    // If all values and limits are 5, y would divide by zero; the range becomes 4 to 6, and 3.9 to
    // 6.1 with the padding.
    if (hi == lo) {
        lo -= 1;
        hi += 1;
    }
    const double pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
    const auto y = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
    const std::size_t n = m.points.size();
    const auto x = [&](std::size_t i) {
        // A single point sits in the middle, at 280, since n - 1 would be a division by zero. Four
        // points stand 540 / 3 = 180 px apart.
        return n == 1 ? (left + right) / 2
                      : left + (right - left) * static_cast<double>(i) / static_cast<double>(n - 1);
    };
    // With sigma 0 the sigma lines would all fall on the centre line, so they and the limits are
    // left out.
    if (c.sigma > 0) {
        // With centre 10 and sigma 0.5 the faint lines lie at 9, 9.5, 10.5 and 11; the centre is
        // skipped because it gets its own line below.
        for (int k = -2; k <= 2; ++k) {
            if (k != 0)
                out += Line(left, y(c.centre + k * c.sigma), right, y(c.centre + k * c.sigma), kFaint,
                    "stroke-dasharray=\"2 3\"");
        }
        out += Line(left, y(c.upperLimit), right, y(c.upperLimit), kFail, "stroke-dasharray=\"6 3\"");
        out += Line(left, y(c.lowerLimit), right, y(c.lowerLimit), kFail, "stroke-dasharray=\"6 3\"");
        out += Text(right + 6, y(c.upperLimit) + 4, "UCL " + Num(c.upperLimit), "start", "font-size=\"11\"");
        out += Text(right + 6, y(c.lowerLimit) + 4, "LCL " + Num(c.lowerLimit), "start", "font-size=\"11\"");
    }
    out += Line(left, y(c.centre), right, y(c.centre), "#1565c0");
    out += Text(right + 6, y(c.centre) + 4, "CL " + Num(c.centre), "start", "font-size=\"11\"");
    std::string points;
    for (std::size_t i = 0; i < n; ++i)
        points += (i ? " " : "") + Num(x(i), 6) + "," + Num(y(m.points[i].value), 6);
    out += "<polyline fill=\"none\" stroke=\"#546e7a\" stroke-width=\"1\" points=\"" + points + "\"/>";
    // This caption and the next hold only if m.points runs from oldest to newest; nothing here
    // sorts it.
    out += Text(left, height - 2, "oldest", "start", "font-size=\"10\" fill=\"#78909c\"");
    out += Text(
        right, height - 2, "newest (" + std::to_string(n) + " values)", "end", "font-size=\"10\" fill=\"#78909c\"");
    // The circles come after the polyline so that they lie on top of it and can be pointed at.
    for (std::size_t i = 0; i < n; ++i) {
        const MeasurementPoint& p = m.points[i];
        // flags goes with points by index; if it is shorter, the later points count as unflagged.
        const bool flagged = i < c.flags.size() && !c.flags[i].empty();
        std::string title
            = (p.serial.empty() ? std::string("(no serial)") : p.serial) + " at " + p.endedAt + ": " + Num(p.value);
        // A point can break several rules at once, and each is added to its tooltip.
        if (flagged) {
            for (ControlRule r : c.flags[i])
                title += "; " + ControlRuleText(r);
        }
        out += "<circle cx=\"" + Num(x(i), 6) + "\" cy=\"" + Num(y(p.value), 6) + "\" r=\""
            + (flagged ? "4.5\" fill=\"#c62828\"" : "2.5\" fill=\"#263238\"") + "><title>" + HtmlEscape(title)
            + "</title></circle>";
    }
    return out + "</svg>";
}

} // namespace tavik
