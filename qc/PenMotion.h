#pragma once
// The pen's path in millimetres and the figures taken from it: how far it strays while
// still, how straight a stroke is, how steady its pressure, how well a curve fits.

#include <cstdint>
#include <vector>

namespace tavik {

enum class PenPlace { OutOfRange, Hover, Contact };

struct PenSample {
    std::int64_t stampUs = 0;
    double xMm = 0;
    double yMm = 0;
    double pressurePct = 0; // of the unit's maximum
    PenPlace place = PenPlace::OutOfRange;
    std::int32_t rawX = 0, rawY = 0, rawPressure = 0;
};

double DistanceMm(const PenSample& a, const PenSample& b);

// The largest distance of a sample from the samples' mean position.
double JitterMm(const std::vector<PenSample>& samples);

// The largest distance of a sample from the line through the first and the last.
double LinearityMm(const std::vector<PenSample>& stroke);

// Samples that move against the stroke's direction (first to last).
int BackwardSteps(const std::vector<PenSample>& stroke);

// Samples that repeat the one before exactly (position and pressure).
int DuplicateSamples(const std::vector<PenSample>& stroke);

// The largest deviation of pressure from its mean, in percent of that mean, over the stroke
// with its first and last tenth (touch-down and lift) left out.
double PressureSteadiness(const std::vector<PenSample>& stroke);

// r² of the least-squares line y = a + b·x; 0 with fewer than 3 points or no spread.
double FitR2(const std::vector<double>& x, const std::vector<double>& y);

} // namespace tavik
