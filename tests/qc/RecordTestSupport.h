#pragma once
// Records and temporary directories shared by the SQLite and PostgreSQL record tests.

#include "qc/UnitRecord.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tavik::test {

#ifdef TAVIK_WITH_POSTGRES
// Whether this build keeps records in PostgreSQL (TAVIK_POSTGRES; the Windows build does not).
constexpr bool kBuiltWithPostgres = TAVIK_WITH_POSTGRES;
#endif

inline UnitRecord SampleRecord(const std::string& serial, const std::string& verdict = "pass",
    const std::string& endedAt = "2026-12-15T10:00:00.000Z")
{
    UnitRecord r;
    r.uid = NewRecordUid();
    r.serial = serial;
    r.vendorId = "256c";
    r.productId = "006d";
    r.productName = "Tablet One \xe2\x80\x93 \"quoted\"";
    r.firmware = "1.02";
    r.station = "line-2/station-4";
    r.operatorName = "O'Brien";
    r.profile = "T-1";
    r.statedSerial = serial.empty() ? "" : serial + "-stated";
    r.profileHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    r.hostStalls = 2;
    r.longestStallUs = 5'000'000'000; // beyond 32 bits
    r.startedAt = "2026-12-15T09:59:00.000Z";
    r.endedAt = endedAt;
    r.verdict = verdict;
    r.items = { { "identity", ItemStatus::Pass, "vendor 256c", "vendor 256c" },
        { "keys", verdict == "pass" ? ItemStatus::Pass : ItemStatus::Fail, "done: K1; missing: K2", "K1 K2" } };
    // An upper limit with a marginal band, a lower limit only, and a figure that needs every digit.
    r.measurements = { { "jitter-contact", 0.33, "mm", std::nullopt, 0.36, 0.05 },
        { "report-rate-hover", 199.7, "Hz", 133.0, std::nullopt, 0 },
        { "pressure-curve-log-r2", 0.1 + 0.2, "r2", 0.9, 1.0, 0 } };
    return r;
}

// The record as the database gives it back: with the attempt it was stored as.
inline UnitRecord Stored(UnitRecord r, int attempt)
{
    r.attempt = attempt;
    return r;
}

// A fresh directory removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavik-qc-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace tavik::test
