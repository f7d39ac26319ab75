/*
 * Makes the identifiers and time stamps of a unit's record and turns the record into one line of
 * JSON and back. Writing and reading must use the same key names, since a key that is missing on
 * reading becomes an empty or zero value without an error. Reading is all or nothing: the caller's
 * record is replaced only when the whole line was understood and carries a uid.
 */
#include "qc/UnitRecord.h"

#include "qc/QcJson.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace tavik {

std::string NewRecordUid()
{
    std::random_device rd;
    char buf[33];
    // Each draw fills eight hex digits, and its terminating zero is overwritten by the next draw,
    // so four draws give 32 digits and one final zero in the 33 bytes.
    for (int i = 0; i < 4; ++i)
        std::snprintf(buf + 8 * i, 9, "%08x", static_cast<unsigned>(rd()));
    return buf;
}

std::string IsoTimeUtc(std::int64_t unixMicros)
{
    const std::time_t secs = static_cast<std::time_t>(unixMicros / 1000000);
    std::tm tm {};
    gmtime_r(&secs, &tm);
    char buf[96];
    // Milliseconds are cut off, not rounded: 1500999 gives 1970-01-01T00:00:01.500Z. The fixed
    // width and leading zeros make text order equal time order for four-digit years, which
    // DashboardFilter relies on when it compares such strings.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((unixMicros % 1000000) / 1000));
    return buf;
}

std::string IsoTimeNowUtc()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return IsoTimeUtc(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

std::string UnitRecordToJson(const UnitRecord& r)
{
    QcJson j = { { "uid", r.uid }, { "serial", r.serial }, { "statedSerial", r.statedSerial },
        { "vendorId", r.vendorId }, { "productId", r.productId }, { "productName", r.productName },
        { "firmware", r.firmware }, { "station", r.station }, { "operator", r.operatorName }, { "profile", r.profile },
        { "profileHash", r.profileHash }, { "attempt", r.attempt }, { "hostStalls", r.hostStalls },
        { "longestStallUs", r.longestStallUs }, { "startedAt", r.startedAt }, { "endedAt", r.endedAt },
        { "verdict", r.verdict }, { "note", r.note } };
    j["items"] = ItemResultsToJson(r.items);
    j["measurements"] = MeasurementsToJson(r.measurements);
    // Invalid UTF-8 from a device string must not make the queue unwritable.
    return DumpJsonLine(j);
}

bool UnitRecordFromJson(const std::string& text, UnitRecord& out)
{
    // With exceptions turned off here, broken JSON comes back as a discarded value, so a damaged
    // line is an ordinary false.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return false;
    try {
        UnitRecord r;
        // A missing key gives an empty string, but a key holding another type throws, and the
        // catch below then rejects the whole line.
        auto s = [&](const char* key, std::string& v) { v = j.value(key, std::string()); };
        s("uid", r.uid);
        s("serial", r.serial);
        s("vendorId", r.vendorId);
        s("productId", r.productId);
        s("productName", r.productName);
        s("firmware", r.firmware);
        s("station", r.station);
        s("operator", r.operatorName);
        s("profile", r.profile);
        s("statedSerial", r.statedSerial);
        s("profileHash", r.profileHash);
        // Lines written before these fields existed read as 0.
        r.attempt = j.value("attempt", 0);
        r.hostStalls = j.value("hostStalls", 0);
        r.longestStallUs = j.value("longestStallUs", std::int64_t { 0 });
        s("startedAt", r.startedAt);
        s("endedAt", r.endedAt);
        s("verdict", r.verdict);
        s("note", r.note);
        for (const auto& i : j.value("items", nlohmann::json::array())) {
            r.items.push_back(
                ItemResult { i.value("item", std::string()), ItemStatusFromName(i.value("result", std::string())),
                    i.value("measured", std::string()), i.value("expected", std::string()) });
        }
        r.measurements = MeasurementsFromJson(j.value("measurements", nlohmann::json::array()));
        // The uid is what recognises a record that is sent again, so a line without one is
        // refused.
        if (r.uid.empty())
            return false;
        // Assigned last, so a failure anywhere above leaves the caller's record as it was.
        out = std::move(r);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace tavik
