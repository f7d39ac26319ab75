#pragma once
// What a good unit of one model shows, and how strictly a unit is held to it.

#include "qc/MeasureSetup.h"
#include "qc/UnitIdentity.h"

#include <string>
#include <vector>

namespace tavik {

// Defaults for every unit; a profile may override any of them.
struct QcThresholds {
    double cornerFraction = 0.05; // each corner box spans this share of X and of Y
    double pressureFraction = 0.95; // of the maximum pressure, to be reached once
    double rateFraction = 0.90; // of the profile's hover and contact rates
    double gapFactor = 3.0; // times the profile's median interval
    double spacingFraction = 1.0; // the pace of reports a host stall held, as a share of the median
    int minIntervals = 20; // intervals a rate or gap figure needs before it is judged

    friend bool operator==(const QcThresholds&, const QcThresholds&) = default;
};

struct QcProfile {
    std::string name;
    // Serial is not part of a model. Every field is stated in the file: a value the unit must
    // state and match, or "any" (held here as an empty text or a zero range).
    UnitIdentity identity;
    std::string serialPattern; // ECMAScript regular expression a whole serial must match; empty: any
    int maxAttempts = 0; // tests of one serial before it goes to repair; 0: no limit
    double unitTimeLimitS = 60; // a unit still undecided after this long ends, its open items not reached
    std::vector<int> keys; // express keys, 1 = bit 0 of a key event's mask
    bool wheel = false;
    std::vector<int> barrel; // barrel buttons, 1..3 = bits 1..3 of a pen event's buttons
    double hoverRate = 0; // reports per second; 0 = not checked
    double contactRate = 0;
    double medianIntervalUs = 0; // while in range; 0 = judge gaps against the unit's own median
    // The golden unit's highest X, Y and pressure: the ranges corners and pressure are judged
    // against when neither the profile's identity nor the unit states them (a recording does not).
    std::int32_t seenMaxX = 0;
    std::int32_t seenMaxY = 0;
    std::int32_t seenMaxPressure = 0;
    QcThresholds thresholds;
    // The guided measuring steps and their limits; no steps: the unit is not measured.
    MeasureSetup measure;
    // Set when the profile was learned, on purpose, from a unit that failed or did not finish:
    // how that unit ended and the items it did not show, so nobody mistakes it for a golden one.
    std::string learnedFromVerdict;
    std::vector<std::string> leftOut;

    friend bool operator==(const QcProfile&, const QcProfile&) = default;
};

} // namespace tavik
