#pragma once
// A figure of record: what was measured, in which unit, and the limits it is judged against.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// Marginal passes but is flagged: the value lies within the marginal band inside a limit.
enum class MeasurementResult { Pass, Marginal, Fail };

// "pass", "marginal", "fail"
std::string_view MeasurementResultName(MeasurementResult result);
MeasurementResult MeasurementResultFromName(std::string_view name); // anything unknown is fail

struct Measurement {
    std::string name; // "jitter-contact", "linearity", "report-rate-hover", ...
    double value = 0;
    std::string unit; // "mm", "g", "Hz", "%", "count", "r2"
    std::optional<double> lower; // the value must be at least this
    std::optional<double> upper; // the value must be at most this
    double marginal = 0; // a value within this distance inside a limit is marginal

    MeasurementResult Result() const;

    friend bool operator==(const Measurement&, const Measurement&) = default;
};

// "0.21 mm (limit ≤ 0.36)"; values and limits with at most 3 decimals, trailing zeros dropped.
std::string MeasurementText(const Measurement& m);
std::string LimitText(const Measurement& m);
std::string FormatFigure(double value);

// The measurement of that name, or nullptr.
const Measurement* FindMeasurement(const std::vector<Measurement>& list, std::string_view name);

} // namespace tavik
