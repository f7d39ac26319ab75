#pragma once
// The filter of a dashboard page as its link carries it (?station=st-2&hours=24), checked
// before anything is asked of the database.

#include "qc/RecordFilter.h"

#include <cstdint>
#include <map>
#include <string>

namespace tavik {

struct DashboardQuery {
    std::string since; // as given; a UTC date or time
    std::string until;
    std::string station;
    std::string profile;
    std::string operatorName;
    int hours = 0; // the last so many hours, counted from each refresh; 0: no such window

    friend bool operator==(const DashboardQuery&, const DashboardQuery&) = default;
};

// From a request's query parameters: each at most once, known, and well formed (times as
// ParseFilterTime reads them, hours 1 to 8784, names up to 200 bytes). False with a reason.
bool ParseDashboardQuery(
    const std::multimap<std::string, std::string>& params, DashboardQuery& query, std::string& error);

// "?station=st-2&hours=24", or "" for no filter; values percent-encoded.
std::string DashboardQueryString(const DashboardQuery& query);

// The records the query covers at nowMicros (since the epoch).
RecordFilter DashboardFilter(const DashboardQuery& query, std::int64_t nowMicros);

} // namespace tavik
