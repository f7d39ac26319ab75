/*
 * Judges a figure against its limits and puts figure and limits into words. Result decides from
 * the value, the limits and the marginal band alone; the text functions don't consult it. Numbers
 * in those texts pass through FormatFigure, so a value and its limit are rounded alike.
 */
#include "qc/Measurement.h"

#include <cmath>
#include <cstdio>

namespace tavik {

std::string_view MeasurementResultName(MeasurementResult result)
{
    switch (result) {
    case MeasurementResult::Pass:
        return "pass";
    case MeasurementResult::Marginal:
        return "marginal";
    case MeasurementResult::Fail:
        break;
    }
    return "fail";
}

MeasurementResult MeasurementResultFromName(std::string_view name)
{
    if (name == "pass")
        return MeasurementResult::Pass;
    if (name == "marginal")
        return MeasurementResult::Marginal;
    return MeasurementResult::Fail;
}

MeasurementResult Measurement::Result() const
{
    // NaN compares false with any limit and would otherwise pass, so finiteness is tested first. A
    // value exactly on a limit does not fail.
    if (!std::isfinite(value) || (lower && value < *lower) || (upper && value > *upper))
        return MeasurementResult::Fail;
    // With an upper limit of 0.36 and a band of 0.036, values above 0.324 are marginal.
    if (marginal > 0 && ((lower && value < *lower + marginal) || (upper && value > *upper - marginal)))
        return MeasurementResult::Marginal;
    return MeasurementResult::Pass;
}

std::string FormatFigure(double value)
{
    if (!std::isfinite(value))
        return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string s = buf;
    // 0.500 becomes 0.5; 20.000 becomes "20." and then loses its point below.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A tiny negative such as -0.0004 rounds to -0.000 and would be shown as "-0".
    return s == "-0" ? "0" : s;
}

std::string LimitText(const Measurement& m)
{
    if (m.lower && m.upper)
        return FormatFigure(*m.lower) + " … " + FormatFigure(*m.upper);
    if (m.lower)
        return "≥ " + FormatFigure(*m.lower);
    if (m.upper)
        return "≤ " + FormatFigure(*m.upper);
    return "no limit";
}

std::string MeasurementText(const Measurement& m)
{
    const std::string unit = m.unit == "count" || m.unit.empty() ? "" : " " + m.unit;
    return FormatFigure(m.value) + unit + " (limit " + LimitText(m) + ")";
}

const Measurement* FindMeasurement(const std::vector<Measurement>& list, std::string_view name)
{
    for (const Measurement& m : list) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

} // namespace tavik
