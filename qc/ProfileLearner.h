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

    // The serial is left out: a profile describes a model, not one unit.
    QcProfile Learn(const std::string& name) const;

private:
    std::optional<UnitIdentity> identity_;
    UnitObserver observer_;
};

} // namespace tavik
