#pragma once
// One unit on the station, from its plug-in to its record: the checklist it is
// judged by (when there is a profile), a profile learner beside it for a golden
// unit, and how the unit's test ended.

#include "qc/Checklist.h"
#include "qc/ProfileLearner.h"
#include "qc/UnitRecord.h"

#include <memory>
#include <optional>
#include <string>

namespace tavik {

// How a unit's test ended; each makes a different record.
enum class UnitEnding {
    Decided, // every item decided by itself, or one failed
    Finished, // the operator ended it: items still pending fail
    FailedByHand, // the operator failed it with a note
    Unplugged, // taken away undecided: incomplete
};

struct StationFields {
    std::string station;
    std::string operatorName;
};

class QcUnitRun {
public:
    // Without a profile the unit is only observed (for learning) and never judged.
    QcUnitRun(const std::optional<QcProfile>& profile, std::string startedAt);

    void SetIdentity(const UnitIdentity& identity);
    void Feed(const TabletEvent& event, std::int64_t stampUs);
    void SetDrops(std::uint64_t drops);

    bool Judged() const { return checklist_ != nullptr; }
    bool HasIdentity() const { return identity_.has_value(); }
    bool HasEvents() const { return events_ > 0; }
    const std::optional<UnitIdentity>& Identity() const { return identity_; }

    std::vector<ItemResult> Results() const;
    // Pending while undecided, and always without a profile.
    ItemStatus Verdict() const;

    // The unit's record; the run is closed afterwards and judges no more events.
    UnitRecord Close(UnitEnding ending, const StationFields& fields, const std::string& note = {});
    bool Closed() const { return closed_.has_value(); }
    // "pass", "fail" or "incomplete" once closed.
    const std::optional<std::string>& ClosedVerdict() const { return closed_; }

    // Everything the unit showed while plugged, closed or not.
    QcProfile Learn(const std::string& name) const { return learner_.Learn(name); }

private:
    std::unique_ptr<Checklist> checklist_;
    ProfileLearner learner_;
    std::optional<UnitIdentity> identity_;
    std::string startedAt_;
    std::uint64_t events_ = 0;
    std::optional<std::string> closed_;
};

} // namespace tavik
