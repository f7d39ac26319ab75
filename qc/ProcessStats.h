#pragma once
// Process statistics of one measurement over a line's units: location and spread, capability
// against the limits, a histogram, and an individuals control chart with the Western
// Electric rules.

#include <optional>
#include <vector>

namespace tavik {

// The four Western Electric rules, by the number they are usually given.
enum class ControlRule {
    BeyondThreeSigma = 1, // one point beyond 3σ
    TwoOfThreeBeyondTwoSigma = 2, // 2 of 3 in a row beyond 2σ on the same side
    FourOfFiveBeyondOneSigma = 3, // 4 of 5 in a row beyond 1σ on the same side
    EightOnOneSide = 4, // 8 in a row on the same side of the centre line
};

struct ControlChart {
    double centre = 0; // the mean
    // σ within: the average moving range of neighbouring points over d2 = 1.128 (the
    // constant for ranges of two). It follows short-term variation, so a drift or a shift
    // stands out against it instead of widening it. 0 with fewer than two points.
    double sigma = 0;
    double lowerLimit = 0; // centre - 3σ
    double upperLimit = 0; // centre + 3σ
    // For each point, in the order given, the rules that fire at it: a rule fires at the
    // point that completes its pattern, and for rules 1 to 3 that point is itself one of
    // those beyond the line. Empty when σ is 0.
    std::vector<std::vector<ControlRule>> flags;
};

struct Histogram {
    double low = 0; // the first bin's lower edge
    double width = 0; // every bin's width
    std::vector<int> counts; // a value on an edge counts in the bin above it; the maximum in the last
};

struct ProcessStats {
    int count = 0;
    double mean = 0;
    double stddev = 0; // sample standard deviation (n - 1); 0 below two values
    double min = 0;
    double max = 0;
    // Against σ within (the control chart's): Cp needs both limits; Cpk is the smaller of
    // (upper - mean) / 3σ and (mean - lower) / 3σ over the limits there are.
    std::optional<double> cp;
    std::optional<double> cpk;
    // Cpk against the overall standard deviation instead (Ppk).
    std::optional<double> ppk;
    Histogram histogram;
    ControlChart chart;
};

// values in time order, oldest first.
ProcessStats ComputeProcessStats(
    const std::vector<double>& values, std::optional<double> lower, std::optional<double> upper);

// The rules that fire at each point for a given centre and σ > 0 (see ControlChart::flags).
std::vector<std::vector<ControlRule>> WesternElectricFlags(
    const std::vector<double>& values, double centre, double sigma);

// Cp and Cpk (one-sided with one limit) for a mean and σ; nullopt where they do not exist.
std::optional<double> Cp(std::optional<double> lower, std::optional<double> upper, double sigma);
std::optional<double> Cpk(std::optional<double> lower, std::optional<double> upper, double mean, double sigma);

// About sqrt(n) equal bins, 5 to 30, spanning the values and the limits so both show.
Histogram MakeHistogram(const std::vector<double>& values, std::optional<double> lower, std::optional<double> upper);

} // namespace tavik
