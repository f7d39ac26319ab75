#pragma once
// Builds a profile from a known-good unit: what it is, and everything it showed.

#include "qc/QcProfile.h"
#include "qc/UnitObserver.h"

#include <optional>

namespace tavik {

class ProfileLearner {
public:
    void SetIdentity(const UnitIdentity& identity) { identity_ = identity; }
    void Feed(const TabletEvent& event, std::int64_t stampUs) { observer_.Feed(event, stampUs); }
    void FeedReport(const ReportArrival& report) { observer_.FeedReport(report); }

    // The serial is left out: a profile describes a model, not one unit.
    QcProfile Learn(const std::string& name) const;

    // What makes the unit unfit to learn from, judged without a profile: no finished stroke,
    // illegal pen states, pressure with the tip up, gaps (or stalls that could hide one), drops.
    std::vector<std::string> Problems() const;

private:
    std::optional<UnitIdentity> identity_;
    UnitObserver observer_;
};

} // namespace tavik
