/*
 * Passes a unit's events and reports to one observer, then reads the accumulated observations in
 * two independent ways: as a new profile, or as a list of reasons not to trust them. Learn does
 * not consult Problems, so a caller that wants only a fit unit must check that list itself. Fields
 * that Learn does not set, such as the thresholds, keep their defaults.
 */
#include "qc/ProfileLearner.h"

#include <cmath>

namespace tavik {

namespace {

double Rate(const StateRate& rate)
{
    // Rounds to one decimal: 133.27 becomes 1332.7, then 1333, then 133.3.
    return std::round(rate.PerSecond() * 10.0) / 10.0;
}

} // namespace

QcProfile ProfileLearner::Learn(const std::string& name) const
{
    const UnitObservations& o = observer_.Observations();
    QcProfile p;
    p.name = name;
    if (identity_) {
        p.identity = *identity_;
        p.identity.serial.clear();
    }
    p.seenMaxX = o.maxXSeen;
    p.seenMaxY = o.maxYSeen;
    p.seenMaxPressure = o.maxPressureSeen;
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t m = 1u << bit;
        // A key counts only if it was seen both going down and coming up. Bit 0 is key 1, so 0x5
        // in both masks gives keys 1 and 3.
        if ((o.keysPressed & m) && (o.keysReleased & m))
            p.keys.push_back(bit + 1);
    }
    p.wheel = o.wheelUp > 0 && o.wheelDown > 0;
    // Bit 0 is not a barrel button and is passed over: 0x6 gives buttons 1 and 2.
    for (int b = 1; b <= 3; ++b) {
        if (o.barrelSeen & (1u << b))
            p.barrel.push_back(b);
    }
    p.hoverRate = Rate(o.hover);
    p.contactRate = Rate(o.contact);
    p.medianIntervalUs = static_cast<double>(MedianOf(observer_.Timing().OnTimeIntervals()));
    return p;
}

std::vector<std::string> ProfileLearner::Problems() const
{
    const UnitObservations& o = observer_.Observations();
    std::vector<std::string> problems;
    if (o.strokes == 0)
        problems.push_back("no finished stroke");
    // The first illegal transition is quoted only when the count shows there was one.
    if (o.illegalTransitions > 0)
        problems.push_back(
            std::to_string(o.illegalTransitions) + " illegal pen-state transitions; first: " + o.firstIllegal);
    if (o.pressureWhileUp > 0)
        problems.push_back(std::to_string(o.pressureWhileUp) + " reports with pressure while the tip was up");
    const TimingVerdict timing = observer_.Timing().Judge(TimingLimits {});
    if (timing.gaps > 0)
        problems.push_back(std::to_string(timing.gaps) + " gaps in the reports");
    if (timing.hidden > 0)
        problems.push_back(std::to_string(timing.hidden) + " host stalls could hide a gap");
    if (o.drops > 0)
        problems.push_back(std::to_string(o.drops) + " events dropped");
    return problems;
}

} // namespace tavik
