/*
 * Reduces a list of pen samples, or two series of numbers, to one figure per call: a distance in
 * millimetres, a count of steps, a pressure spread in percent or a goodness of fit. The functions
 * keep no state and do not call one another. The straightness and backward-step figures take the
 * stroke's direction from its first and last sample, so the samples must come in time order. Lists
 * too short to judge give 0 rather than an error.
 */
#include "qc/PenMotion.h"

#include <algorithm>
#include <cmath>

namespace tavik {

double DistanceMm(const PenSample& a, const PenSample& b)
{
    return std::hypot(a.xMm - b.xMm, a.yMm - b.yMm);
}

double JitterMm(const std::vector<PenSample>& samples)
{
    if (samples.empty())
        return 0;
    double mx = 0, my = 0;
    // The mean must be complete before the second pass measures from it.
    for (const PenSample& s : samples) {
        mx += s.xMm;
        my += s.yMm;
    }
    mx /= static_cast<double>(samples.size());
    my /= static_cast<double>(samples.size());
    double worst = 0;
    for (const PenSample& s : samples)
        worst = std::max(worst, std::hypot(s.xMm - mx, s.yMm - my));
    return worst;
}

double LinearityMm(const std::vector<PenSample>& stroke)
{
    if (stroke.size() < 3)
        return 0;
    const PenSample& a = stroke.front();
    const PenSample& b = stroke.back();
    const double dx = b.xMm - a.xMm, dy = b.yMm - a.yMm;
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return 0;
    double worst = 0;
    // The cross product divided by the length is the distance at right angles to the line. With a
    // at (0,0), b at (10,0) and a sample at (4,1): |4*0 - 1*10| / 10 = 1 mm.
    for (const PenSample& s : stroke)
        worst = std::max(worst, std::abs((s.xMm - a.xMm) * dy - (s.yMm - a.yMm) * dx) / length);
    return worst;
}

int BackwardSteps(const std::vector<PenSample>& stroke)
{
    if (stroke.size() < 2)
        return 0;
    const double dx = stroke.back().xMm - stroke.front().xMm, dy = stroke.back().yMm - stroke.front().yMm;
    int backwards = 0;
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        // Only the sign of this dot product counts, so it is not divided by the length. A step at
        // right angles to the stroke gives 0 and is not counted.
        const double along = (stroke[i].xMm - stroke[i - 1].xMm) * dx + (stroke[i].yMm - stroke[i - 1].yMm) * dy;
        if (along < 0)
            ++backwards;
    }
    return backwards;
}

int DuplicateSamples(const std::vector<PenSample>& stroke)
{
    int duplicates = 0;
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        const PenSample& a = stroke[i - 1];
        const PenSample& b = stroke[i];
        if (a.rawX == b.rawX && a.rawY == b.rawY && a.rawPressure == b.rawPressure)
            ++duplicates;
    }
    return duplicates;
}

double PressureSteadiness(const std::vector<PenSample>& stroke)
{
    // Whole-number division: 25 samples drop 2 at each end and leave 21, while fewer than 10 drop
    // none.
    const std::size_t cut = stroke.size() / 10;
    if (stroke.size() < 3 || 2 * cut >= stroke.size())
        return 0;
    double mean = 0;
    for (std::size_t i = cut; i < stroke.size() - cut; ++i)
        mean += stroke[i].pressurePct;
    mean /= static_cast<double>(stroke.size() - 2 * cut);
    if (mean <= 0)
        return 100;
    double worst = 0;
    for (std::size_t i = cut; i < stroke.size() - cut; ++i)
        worst = std::max(worst, std::abs(stroke[i].pressurePct - mean));
    return 100.0 * worst / mean;
}

double FitR2(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 3)
        return 0;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (sxx <= 0 || syy <= 0)
        return 0;
    // Squaring drops the slope's sign, so a falling line fits as well as a rising one. For x 1, 2,
    // 3 and y 2, 4, 6: sxx 2, syy 8, sxy 4, and 16 / 16 = 1.
    return sxy * sxy / (sxx * syy);
}

} // namespace tavik
