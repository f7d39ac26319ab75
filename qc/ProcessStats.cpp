/*
 * Turns a series of measured values into summary figures, capability indices, a histogram and
 * control chart flags. ComputeProcessStats drives the rest: it first works out the mean and two
 * spreads, then hands the short-term one to the chart, Cp and Cpk, and the overall one to Ppk. The
 * values must be in time order, because the short-term spread and the flags depend on neighbours.
 * The functions share no state.
 */
#include "qc/ProcessStats.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

// d2 for moving ranges of two neighbouring points.
constexpr double kD2 = 1.128;

// Whether at least `need` of the `window` points ending at i lie beyond `zone` σ on `side`.
bool Beyond(const std::vector<double>& z, std::size_t i, std::size_t window, int need, double zone, int side)
{
    // The first points have too few before them to fill the window, so the rule cannot fire there.
    if (i + 1 < window)
        return false;
    int n = 0;
    for (std::size_t k = i + 1 - window; k <= i; ++k)
        n += side * z[k] > zone;
    return n >= need;
}

} // namespace

std::vector<std::vector<ControlRule>> WesternElectricFlags(
    const std::vector<double>& values, double centre, double sigma)
{
    std::vector<std::vector<ControlRule>> flags(values.size());
    // Written as a negation so that a NaN sigma is refused too. The result still has one empty
    // list per value, so indexes match.
    if (!(sigma > 0))
        return flags;
    std::vector<double> z;
    z.reserve(values.size());
    for (double v : values)
        z.push_back((v - centre) / sigma);
    for (std::size_t i = 0; i < z.size(); ++i) {
        std::vector<ControlRule>& f = flags[i];
        if (std::abs(z[i]) > 3)
            f.push_back(ControlRule::BeyondThreeSigma);
        const int side = z[i] > 0 ? 1 : -1;
        // With z of 2.5, 0.3, 2.1 the rule fires at the third point: it lies beyond 2 itself and
        // two of the three do.
        if (side * z[i] > 2 && Beyond(z, i, 3, 2, 2, side))
            f.push_back(ControlRule::TwoOfThreeBeyondTwoSigma);
        if (side * z[i] > 1 && Beyond(z, i, 5, 4, 1, side))
            f.push_back(ControlRule::FourOfFiveBeyondOneSigma);
        if (z[i] != 0 && Beyond(z, i, 8, 8, 0, side))
            f.push_back(ControlRule::EightOnOneSide);
    }
    return flags;
}

std::optional<double> Cp(std::optional<double> lower, std::optional<double> upper, double sigma)
{
    if (!lower || !upper || !(sigma > 0))
        return std::nullopt;
    return (*upper - *lower) / (6 * sigma);
}

std::optional<double> Cpk(std::optional<double> lower, std::optional<double> upper, double mean, double sigma)
{
    if ((!lower && !upper) || !(sigma > 0))
        return std::nullopt;
    // Infinity lets the first limit present win the comparison. With limits 2 and 8, mean 6 and
    // sigma 0.5 the sides give 1.33 and 2.67, so the result is 1.33. A mean outside a limit gives
    // a negative figure.
    double k = INFINITY;
    if (upper)
        k = std::min(k, (*upper - mean) / (3 * sigma));
    if (lower)
        k = std::min(k, (mean - *lower) / (3 * sigma));
    return k;
}

Histogram MakeHistogram(const std::vector<double>& values, std::optional<double> lower, std::optional<double> upper)
{
    Histogram h;
    if (values.empty())
        return h;
    double lo = *std::min_element(values.begin(), values.end());
    double hi = *std::max_element(values.begin(), values.end());
    for (const std::optional<double>& limit : { lower, upper }) {
        if (limit) {
            lo = std::min(lo, *limit);
            hi = std::max(hi, *limit);
        }
    }
    // A zero range would make the bin width 0 and the division below meaningless.
    if (hi == lo) {
        // One value and no other limit: a bin of width 1 around it.
        lo -= 0.5;
        hi += 0.5;
    }
    // 100 values give 10 bins, 9 values are raised to 5 and 2000 are cut to 30.
    const int bins = std::clamp(static_cast<int>(std::lround(std::sqrt(static_cast<double>(values.size())))), 5, 30);
    h.low = lo;
    h.width = (hi - lo) / bins;
    h.counts.assign(static_cast<std::size_t>(bins), 0);
    for (double v : values) {
        const auto bin = static_cast<long>(std::floor((v - lo) / h.width));
        // The maximum works out one past the end: from 0 to 10 in 5 bins, 10 / 2 = 5, which the
        // clamp puts in bin 4.
        ++h.counts[static_cast<std::size_t>(std::clamp(bin, 0L, static_cast<long>(bins - 1)))];
    }
    return h;
}

ProcessStats ComputeProcessStats(
    const std::vector<double>& values, std::optional<double> lower, std::optional<double> upper)
{
    ProcessStats s;
    s.count = static_cast<int>(values.size());
    if (values.empty())
        return s;
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / s.count;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    // With one value both spreads stay 0, so no rule fires and the capability indices stay empty.
    if (s.count > 1) {
        double squares = 0;
        double ranges = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            squares += (values[i] - s.mean) * (values[i] - s.mean);
            if (i > 0)
                ranges += std::abs(values[i] - values[i - 1]);
        }
        s.stddev = std::sqrt(squares / (s.count - 1));
        // For 10, 10, 12, 12 the ranges sum to 2, so sigma is 2 / 3 / 1.128 = 0.59, while the
        // overall deviation is 1.15: the shift widens only the latter.
        s.chart.sigma = ranges / (s.count - 1) / kD2;
    }
    s.chart.centre = s.mean;
    s.chart.lowerLimit = s.mean - 3 * s.chart.sigma;
    s.chart.upperLimit = s.mean + 3 * s.chart.sigma;
    s.chart.flags = WesternElectricFlags(values, s.mean, s.chart.sigma);
    s.cp = Cp(lower, upper, s.chart.sigma);
    s.cpk = Cpk(lower, upper, s.mean, s.chart.sigma);
    s.ppk = Cpk(lower, upper, s.mean, s.stddev);
    s.histogram = MakeHistogram(values, lower, upper);
    return s;
}

} // namespace tavik
