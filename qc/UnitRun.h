#pragma once
// One unit on a station, from its plug-in to its one record: the checklist it is judged by
// (when there is a profile), a profile learner beside it for a golden unit, the serial it was
// named by, its time limit, and how its test ended. The station window and tavik-qc both
// drive a unit through this class, so a unit's life has one set of rules.

#include "qc/Checklist.h"
#include "qc/ProfileLearner.h"
#include "qc/UnitRecord.h"

#include <memory>
#include <optional>
#include <string>

namespace tavik {

// How a unit's test ended; each makes a different record.
enum class UnitEnding {
    Decided, // every item decided
    Finished, // the operator ended it: items still open were not reached
    TimedOut, // the profile's time limit ended it: the same
    FailedByHand, // the operator failed it with a note
    Unplugged, // taken away before it was decided: incomplete, unless an item had failed
};

struct StationFields {
    std::string station;
    std::string operatorName;
};

class UnitRun {
public:
    // Without a profile the unit is only observed (for learning) and never judged.
    // startUs: the steady clock at plug-in, for the time limit.
    UnitRun(
        const std::optional<QcProfile>& profile, std::string profileHash, std::string startedAt, std::int64_t startUs);

    // The serial the station names the unit by (a scan); it wins over the unit's own.
    void SetSerial(const std::string& serial);
    void SetIdentity(const UnitIdentity& identity);
    void Feed(const TabletEvent& event, std::int64_t stampUs);
    void FeedReport(const ReportArrival& report);
    void SetDrops(std::uint64_t drops);

    bool Judged() const { return checklist_ != nullptr; }
    bool HasIdentity() const { return identity_.has_value(); }
    bool HasEvents() const { return events_ > 0; }
    const std::optional<UnitIdentity>& Identity() const { return identity_; }
    // The scanned serial, else the one the unit states; empty when neither.
    std::string Serial() const;
    const std::string& ScannedSerial() const { return scanned_; }

    std::vector<ItemResult> Results() const;
    // Fail as soon as an item failed; Pending while any is open; always Pending without a profile.
    ItemStatus Verdict() const;
    TimingVerdict Timing() const;
    // The figures taken so far (the record's once closed).
    std::vector<Measurement> Measurements() const;
    // The guided measuring steps of the profile, when it has any.
    const GuidedProcedure* Procedure() const { return checklist_ ? checklist_->Procedure() : nullptr; }
    void RedoStep();
    void SetScreen(double widthMm, double heightMm)
    {
        if (checklist_ && !record_)
            checklist_->SetScreen(widthMm, heightMm);
    }

    // The ending that is due at steady time nowUs: Decided once every item is, TimedOut once
    // the profile's time limit has passed; nullopt while the unit is still being worked.
    std::optional<UnitEnding> DueEnding(std::int64_t nowUs) const;
    double SecondsLeft(std::int64_t nowUs) const;

    // The unit's record. A unit gets one: once it has, nullopt, and nothing changes.
    std::optional<UnitRecord> Close(UnitEnding ending, const StationFields& fields, const std::string& note = {});
    bool Closed() const { return record_.has_value(); }
    // The record made by Close, for showing the verdict until the next unit.
    const std::optional<UnitRecord>& Record() const { return record_; }

    // Why this unit should not be learned from (it failed, did not finish, or showed a fault);
    // empty when it may be.
    std::vector<std::string> LearnProblems() const;
    // Everything the unit showed while plugged. With problems, the profile carries them
    // (learnedFrom), so it cannot pass for one learned from a golden unit.
    QcProfile Learn(const std::string& name) const;

private:
    std::unique_ptr<Checklist> checklist_;
    ProfileLearner learner_;
    std::optional<UnitIdentity> identity_;
    std::string scanned_;
    std::string profileHash_;
    std::string startedAt_;
    std::int64_t startUs_ = 0;
    double timeLimitS_ = 0;
    std::uint64_t events_ = 0;
    std::optional<UnitRecord> record_;
};

} // namespace tavik
