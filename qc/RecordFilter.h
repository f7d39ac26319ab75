#pragma once
// Which records a listing or a report covers: a time range and the station, profile,
// operator or serial they were made under. Applied by the database, with parameters.

#include <string>

namespace tavik {

struct RecordFilter {
    // Bounds on a record's end time, in the stored form (2026-12-15T10:00:00.000Z); empty: none.
    std::string since; // at or after
    std::string until; // before
    // Exact matches; empty: any.
    std::string station;
    std::string profile;
    std::string operatorName;
    std::string serial;

    bool Empty() const
    {
        return since.empty() && until.empty() && station.empty() && profile.empty() && operatorName.empty()
            && serial.empty();
    }
    friend bool operator==(const RecordFilter&, const RecordFilter&) = default;
};

// Reads a UTC date or time as given on a command line or in a query: 2026-12-15,
// 2026-12-15T10, 2026-12-15T10:30, 2026-12-15T10:30:15 or with up to three decimals, a space
// for the T and a trailing Z allowed. A date alone given as an upper bound means the end of
// that day (--until 2026-12-15 includes the 15th). Other time zones are refused: records are
// kept in UTC. False with a one-line reason.
bool ParseFilterTime(const std::string& text, bool upperBound, std::string& stored, std::string& error);

} // namespace tavik
