/*
 * Follows one unit from plug-in to record, passing each event to a learner and, when there is a
 * profile, to a checklist. Close takes the checklist's results and verdict, builds the record and
 * sets closed_, which from then on shuts the checklist off from identity, events and drops. The
 * learner stays open, so a profile can still be learned after the verdict.
 */
#include "qcui/QcUnitRun.h"

namespace tavik {

QcUnitRun::QcUnitRun(const std::optional<QcProfile>& profile, std::string startedAt)
    : startedAt_(std::move(startedAt))
{
    // A null checklist_ is what marks the run as unjudged; the other methods test it before use.
    if (profile)
        checklist_ = std::make_unique<Checklist>(*profile);
}

void QcUnitRun::SetIdentity(const UnitIdentity& identity)
{
    identity_ = identity;
    learner_.SetIdentity(identity);
    // After closing, a late identity still reaches identity_ and the learner, but the judged items
    // stay as recorded.
    if (checklist_ && !closed_)
        checklist_->SetIdentity(identity);
}

void QcUnitRun::Feed(const TabletEvent& event, std::int64_t stampUs)
{
    ++events_;
    // A golden unit is worked on after its verdict too: the learner sees all of it.
    learner_.Feed(event, stampUs);
    if (checklist_ && !closed_)
        checklist_->Feed(event, stampUs);
}

void QcUnitRun::SetDrops(std::uint64_t drops)
{
    if (checklist_ && !closed_)
        checklist_->SetDrops(drops);
}

std::vector<ItemResult> QcUnitRun::Results() const
{
    return checklist_ ? checklist_->Results() : std::vector<ItemResult> {};
}

ItemStatus QcUnitRun::Verdict() const
{
    return checklist_ ? checklist_->Verdict() : ItemStatus::Pending;
}

UnitRecord QcUnitRun::Close(UnitEnding ending, const StationFields& fields, const std::string& note)
{
    // Finish has to come before Results and Verdict are read below, so that items still pending
    // enter the record as failed.
    if (ending == UnitEnding::Finished && checklist_)
        checklist_->Finish();
    UnitRecord r;
    r.uid = NewRecordUid();
    // A unit that was never identified still gets a record, with these fields left at their
    // defaults.
    if (identity_) {
        r.serial = identity_->serial;
        r.vendorId = identity_->vendorId;
        r.productId = identity_->productId;
        r.productName = identity_->productName;
        r.firmware = identity_->firmware;
    }
    r.station = fields.station;
    r.operatorName = fields.operatorName;
    if (checklist_)
        r.profile = checklist_->Profile().name;
    r.startedAt = startedAt_;
    r.endedAt = IsoTimeNowUtc();
    r.items = Results();
    switch (ending) {
    case UnitEnding::Decided:
    case UnitEnding::Finished: {
        // A verdict nothing decided yet (no profile, or nothing judged) is not a pass.
        const ItemStatus verdict = Verdict();
        // Without a profile Verdict() is Pending, so finishing such a run records "fail" with an
        // empty item list.
        r.verdict = verdict == ItemStatus::Pass ? "pass" : "fail";
        r.note = note;
        break;
    }
    case UnitEnding::FailedByHand:
        r.verdict = "fail";
        r.note = note;
        break;
    case UnitEnding::Unplugged:
        r.verdict = "incomplete";
        r.note = note.empty() ? "incomplete: unplugged before every item was decided" : note;
        break;
    }
    // Set last, since this is what freezes the checklist for later calls.
    closed_ = r.verdict;
    return r;
}

} // namespace tavik
