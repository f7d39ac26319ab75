/*
 * Turns the parameters of a dashboard link into a checked query, the query back into a link, and
 * the query into a filter for the records. Times stay as the user gave them and hours stay a
 * number, so a link can be repeated unchanged and its window moves with the clock. Bounds are
 * worked out only in DashboardFilter, which expects a query that ParseDashboardQuery has accepted.
 */
#include "qctool/DashboardQuery.h"

#include "qc/UnitRecord.h"
#include "qctool/HtmlText.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace tavik {

namespace {

constexpr std::size_t kMaxName = 200;
constexpr int kMaxHours = 8784; // a leap year

} // namespace

bool ParseDashboardQuery(
    const std::multimap<std::string, std::string>& params, DashboardQuery& query, std::string& error)
{
    // Filled in a local copy, so a refused request leaves the caller's query untouched.
    DashboardQuery q;
    for (const auto& [key, value] : params) {
        if (params.count(key) > 1) {
            error = "'" + key + "' is given more than once";
            return false;
        }
        std::string* name = key == "station" ? &q.station
            : key == "profile"               ? &q.profile
            : key == "operator"              ? &q.operatorName
                                             : nullptr;
        if (name) {
            // Counts bytes, so a name with accented letters in UTF-8 reaches the limit with fewer
            // characters.
            if (value.size() > kMaxName) {
                error = "'" + key + "' is longer than " + std::to_string(kMaxName) + " bytes";
                return false;
            }
            *name = value;
        } else if (key == "since" || key == "until") {
            // The converted time is thrown away: the call only checks the value, and the text as
            // given is what the query keeps. An empty value means no bound.
            std::string stored;
            if (!value.empty() && !ParseFilterTime(value, key == "until", stored, error))
                return false;
            (key == "since" ? q.since : q.until) = value;
        } else if (key == "hours") {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q.hours);
            // The end check refuses trailing text, so "24h" fails although 24 was read from it. An
            // empty value fails as well, unlike an empty since or until.
            if (ec != std::errc() || end != value.data() + value.size() || q.hours < 1 || q.hours > kMaxHours) {
                error = "'hours' must be a whole number from 1 to " + std::to_string(kMaxHours);
                return false;
            }
        } else {
            error = "unknown parameter '" + key + "' (since, until, hours, station, profile, operator)";
            return false;
        }
    }
    query = std::move(q);
    return true;
}

std::string DashboardQueryString(const DashboardQuery& q)
{
    std::string out;
    const std::string hours = q.hours > 0 ? std::to_string(q.hours) : std::string();
    // The fixed order gives equal queries the same link. An empty since, 24 hours and station "st
    // 2" become "?hours=24&station=st%202".
    for (const auto& [key, value] : std::vector<std::pair<const char*, const std::string*>> { { "since", &q.since },
             { "until", &q.until }, { "hours", &hours }, { "station", &q.station }, { "profile", &q.profile },
             { "operator", &q.operatorName } }) {
        if (!value->empty())
            out += (out.empty() ? "?" : "&") + std::string(key) + "=" + UrlEncode(*value);
    }
    return out;
}

RecordFilter DashboardFilter(const DashboardQuery& q, std::int64_t nowMicros)
{
    RecordFilter f;
    // Never read, because both times already passed the same parser when the query was accepted.
    std::string error;
    if (!q.since.empty())
        ParseFilterTime(q.since, false, f.since, error);
    if (!q.until.empty())
        ParseFilterTime(q.until, true, f.until, error);
    if (q.hours > 0) {
        // The later of the two lower bounds: both must hold.
        const std::string window = IsoTimeUtc(nowMicros - static_cast<std::int64_t>(q.hours) * 3'600'000'000);
        // Compared as text, which needs both in the same fixed-width UTC form. With now at noon on
        // 10 March and 24 hours, the window starts at noon on 9 March and beats a since of 1
        // March; an empty since loses to any window.
        f.since = std::max(f.since, window);
    }
    f.station = q.station;
    f.profile = q.profile;
    f.operatorName = q.operatorName;
    return f;
}

} // namespace tavik
