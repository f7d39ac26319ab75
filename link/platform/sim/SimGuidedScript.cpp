/*
 * Simulates an operator working a fixed series of pen measurements and returns it as a list of
 * tablet reports. BuildGuidedScript lists the steps in millimetres, grams and seconds; Operator
 * turns each into reports, adding the pen's noise, bow and repeats; SimPen::PressureAt maps weight
 * to pressure. No clock is involved: a duration exists only as a number of reports at the given
 * rate. AddGhostReports works separately, on a finished script.
 */
#include "link/platform/sim/SimGuidedScript.h"

#include "link/pointer/TargetGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tavik {

namespace {

// Hover and touch differ in bit 0 alone and share the high nibble that ApplySimFaults tests for;
// kLeave falls outside it and is not altered there.
constexpr std::uint8_t kHover = 0xA0, kTouch = 0xA1, kLeave = 0xC0;

// A small fixed-seed generator: the same unit twice gives the same reports.
class Noise {
public:
    double Next() // uniform in [-1, 1]
    {
        // A linear congruential step modulo 2^64. Its low bits repeat soonest, so the top 53 are
        // used, which a double holds exactly.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x7a61'7669'6b00'0001ull;
};

// Appends reports to one script. It remembers no pen position, so the caller must start each
// movement where the last one ended, or the pen jumps.
class Operator {
public:
    Operator(const SimGeometry& g, const SimPen& pen, int rate, std::size_t length)
        : g_(g)
        , pen_(pen)
        , rate_(std::max(1, rate))
        , length_(length)
    {
    }

    int Reports(double seconds) const { return std::max(1, static_cast<int>(std::lround(seconds * rate_))); }

    void Report(std::uint8_t status, double xMm, double yMm, int pressure)
    {
        // Points off the tablet land on its edge. With a width of 254 mm and maxX 50800, 127 mm
        // gives 25400.
        const auto x = static_cast<std::int32_t>(std::lround(std::clamp(xMm / pen_.widthMm, 0.0, 1.0) * g_.maxX));
        const auto y = static_cast<std::int32_t>(std::lround(std::clamp(yMm / pen_.heightMm, 0.0, 1.0) * g_.maxY));
        script_.push_back(SimPenReport(status, x, y, std::clamp(pressure, 0, g_.maxPressure), length_));
    }

    // Held still at a height (0: touching under `grams`) for `seconds`.
    void Still(double xMm, double yMm, double heightMm, double grams, double seconds)
    {
        const int pressure = heightMm <= 0 ? pen_.PressureAt(grams, g_.maxPressure) : 0;
        // Above the pen's hover range the whole step becomes leave reports, so it still takes its
        // full time.
        const bool inRange = heightMm <= pen_.hoverMm;
        for (int i = 0, n = Reports(seconds); i < n; ++i) {
            if (!inRange) {
                Report(kLeave, 0, 0, 0);
                continue;
            }
            const double nx = pen_.noiseMm * noise_.Next(), ny = pen_.noiseMm * noise_.Next();
            const int p = pressure > 0 ? pressure + static_cast<int>(std::lround(pressure * 0.002 * noise_.Next())) : 0;
            Report(p > 0 ? kTouch : kHover, xMm + nx, yMm + ny, p);
        }
    }

    void Away(double seconds)
    {
        for (int i = 0, n = Reports(seconds); i < n; ++i)
            Report(kLeave, 0, 0, 0);
    }

    // In hover from one point to another.
    void Glide(double x0, double y0, double x1, double y1, double seconds)
    {
        for (int i = 0, n = Reports(seconds); i < n; ++i) {
            const double t = static_cast<double>(i + 1) / n;
            Report(kHover, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0);
        }
    }

    // Touching under `grams` from one point to another; a ruler stroke may be bowed and carry
    // repeated and backward reports.
    void Stroke(double x0, double y0, double x1, double y1, double grams, double seconds, bool ruler)
    {
        const int pressure = pen_.PressureAt(grams, g_.maxPressure);
        const int n = Reports(seconds);
        const int duplicates = ruler ? pen_.duplicates : 0;
        const int backwards = ruler ? pen_.backwards : 0;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / (n - 1);
            // Half a sine wave: no offset at either end of the stroke and the full bowMm in its
            // middle.
            const double bow = ruler ? pen_.bowMm * std::sin(std::numbers::pi * t) : 0;
            const double x = x0 + (x1 - x0) * t;
            const double y = y0 + (y1 - y0) * t + bow;
            const int p = pressure + static_cast<int>(std::lround(pressure * 0.002 * noise_.Next()));
            Report(kTouch, x + 0.01 * noise_.Next(), y + 0.01 * noise_.Next(), p);
            // Spread through the middle of the stroke, away from its ends.
            const auto at = [n](int k, int count) { return n / 4 + (k + 1) * (n / 2) / (count + 1); };
            // With n = 300 and two duplicates, reports 125 and 175 are sent twice, byte for byte.
            // The copies come on top of n, so the stroke gets longer.
            for (int k = 0; k < duplicates; ++k) {
                if (i == at(k, duplicates))
                    script_.push_back(script_.back());
            }
            // Placed one report later than a duplicate would be, which normally keeps the two
            // apart when their counts are equal. The extra point lies about two steps behind x.
            for (int k = 0; k < backwards; ++k) {
                if (i == at(k, backwards) + 1)
                    Report(kTouch, x - (x1 - x0) / n * 2, y, p);
            }
        }
    }

    // A short touch on a point, landing `offMm` from it (down and to the right).
    void Tap(double xMm, double yMm, double offMm)
    {
        const int pressure = pen_.PressureAt(100, g_.maxPressure);
        // Split evenly over both axes so that the distance comes to offMm: 1 mm becomes about 0.71
        // mm each way.
        const double d = offMm / std::numbers::sqrt2;
        for (int i = 0, n = Reports(0.1); i < n; ++i)
            Report(kTouch, xMm + d, yMm + d, pressure);
        Report(kHover, xMm + d, yMm + d, 0);
    }

    std::vector<SimReport> Take() { return std::move(script_); }

private:
    SimGeometry g_;
    SimPen pen_;
    int rate_;
    std::size_t length_;
    Noise noise_;
    std::vector<SimReport> script_;
};

} // namespace

int SimPen::PressureAt(double grams, int maxPressure) const
{
    constexpr double kFullScaleG = 400;
    if (grams < activationG)
        return 0;
    // Keeps the divisions and the logarithm's divisor finite when activationG is 0.
    const double a = std::max(activationG, 1.0);
    // The log curve starts at 0.1 at the activation weight and reaches 0.95 at 400 g. With
    // activation at 10 g, 100 g gives about 0.63, or 5165 of 8191.
    const double share = logCurve ? 0.1 + 0.85 * std::log(grams / a) / std::log(kFullScaleG / a)
                                  : 0.02 + 0.93 * (grams - a) / (kFullScaleG - a);
    // At least 1, so rounding never turns a weight that activates the pen into no pressure.
    return std::max(1, static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * maxPressure)));
}

std::vector<SimReport> BuildGuidedScript(
    const SimGeometry& geometry, const SimPen& pen, int reportsPerSecond, std::size_t length)
{
    Operator op(geometry, pen, reportsPerSecond, length);
    const double cx = pen.widthMm / 2, cy = pen.heightMm / 2;
    const double left = 30, right = pen.widthMm - 30;
    op.Away(0.2);
    op.Glide(cx - 20, cy, cx, cy, 0.1);
    op.Still(cx, cy, 0, 50, 2.5); // in the holder, tip down
    op.Still(cx, cy, 4, 0, 2.5); // held in hover
    op.Glide(cx, cy, left, cy, 0.15);
    op.Stroke(left, cy, right, cy, 50, 1.5, true); // along the ruler
    op.Glide(right, cy, cx, cy, 0.15);
    op.Still(cx, cy, 5, 0, 1.5); // lying on the spacer
    for (double grams : { 20.0, 50.0, 100.0, 150.0, 250.0 }) {
        op.Away(0.3);
        op.Glide(cx - 1, cy, cx, cy, 0.05);
        // A weight too light to activate the tip is played as a pen 0.5 mm up: with activationG 30
        // the 20 g step never touches.
        op.Still(cx, cy, grams < pen.activationG ? 0.5 : 0, grams, 1.5);
    }
    op.Away(0.3);
    op.Glide(cx, cy, left, cy + 20, 0.1);
    op.Stroke(left, cy + 20, right, cy + 20, 100, 1.5, false); // at a steady weight
    op.Glide(right, cy + 20, right, cy + 20, 0.05);
    // Carries the place from target to target, so each glide starts at the one just tapped.
    double x = right, y = cy + 20;
    for (const TargetPoint& t : TargetGrid(pen.widthMm, pen.heightMm, pen.targets)) {
        op.Glide(x, y, t.xMm, t.yMm, 0.15);
        op.Tap(t.xMm, t.yMm, pen.tapMm);
        x = t.xMm;
        y = t.yMm;
    }
    op.Away(0.2);
    return op.Take();
}

void AddGhostReports(std::vector<SimReport>& script, int count, const SimGeometry& geometry)
{
    // These indices stay valid because ghosts overwrite reports instead of adding any, which also
    // keeps the script's length.
    std::vector<std::size_t> touches;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i].size() >= 8 && script[i][0] == 0x02 && script[i][1] == kTouch)
            touches.push_back(i);
    }
    for (int k = 0; k < count && !touches.empty(); ++k) {
        // Spreads the ghosts evenly: 300 touches and two ghosts pick entries 100 and 200. As k + 1
        // is below count + 1, the index stays in range.
        SimReport& r
            = script[touches[touches.size() * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(count + 1)]];
        // Takes over the pressure and length of the report it replaces but sits at the far corner.
        const SimReport ghost
            = SimPenReport(kTouch, geometry.maxX - 1, geometry.maxY - 1, r[6] | ((r[7] & 0x1F) << 8), r.size());
        r = ghost;
    }
}

} // namespace tavik
