/*
 * Carries one unit from plug-in to its single record. Identity, events and reports go to the
 * learner for as long as they come, but to the checklist only until the unit is closed, so a
 * verdict cannot shift afterwards while learning continues. The caller polls DueEnding and passes
 * the ending to Close, which settles the checklist and stores the record. From then on Results and
 * Measurements answer from that record. Without a profile there is no checklist, and each method
 * that needs one returns an empty or pending answer.
 */
#include "qc/UnitRun.h"

#include <algorithm>

namespace tavik {

UnitRun::UnitRun(
    const std::optional<QcProfile>& profile, std::string profileHash, std::string startedAt, std::int64_t startUs)
    : profileHash_(std::move(profileHash))
    , startedAt_(std::move(startedAt))
    , startUs_(startUs)
{
    // The checklist pointer doubles as the mark of a judged unit; Judged and the methods below
    // test it instead of a separate flag.
    if (profile) {
        checklist_ = std::make_unique<Checklist>(*profile);
        timeLimitS_ = profile->unitTimeLimitS;
    }
}

void UnitRun::SetSerial(const std::string& serial)
{
    if (Closed())
        return;
    // Kept apart from the identity, so the scan and the identity may arrive in either order and
    // the scan still wins in Serial.
    scanned_ = serial;
    if (checklist_)
        checklist_->SetSerial(serial);
}

std::string UnitRun::Serial() const
{
    if (!scanned_.empty())
        return scanned_;
    return identity_ ? identity_->serial : std::string();
}

void UnitRun::SetIdentity(const UnitIdentity& identity)
{
    // Taken even after closing, for the learner's sake; the record holds its own copies and does
    // not follow.
    identity_ = identity;
    learner_.SetIdentity(identity);
    if (checklist_ && !Closed())
        checklist_->SetIdentity(identity);
}

void UnitRun::Feed(const TabletEvent& event, std::int64_t stampUs)
{
    ++events_;
    // A golden unit is worked on after its verdict too: the learner sees all of it.
    learner_.Feed(event, stampUs);
    if (checklist_ && !Closed())
        checklist_->Feed(event, stampUs);
}

void UnitRun::FeedReport(const ReportArrival& report)
{
    learner_.FeedReport(report);
    if (checklist_ && !Closed())
        checklist_->FeedReport(report);
}

void UnitRun::SetDrops(std::uint64_t drops)
{
    if (checklist_ && !Closed())
        checklist_->SetDrops(drops);
}

std::vector<ItemResult> UnitRun::Results() const
{
    if (record_)
        return record_->items;
    return checklist_ ? checklist_->Results() : std::vector<ItemResult> {};
}

ItemStatus UnitRun::Verdict() const
{
    // Asks the checklist even after closing, so a unit failed by hand shows that in its record and
    // not necessarily here.
    return checklist_ ? checklist_->Verdict() : ItemStatus::Pending;
}

TimingVerdict UnitRun::Timing() const
{
    return checklist_ ? checklist_->Timing() : TimingVerdict {};
}

// Only reports what is due and changes nothing; the caller has to pass the result to Close.
std::optional<UnitEnding> UnitRun::DueEnding(std::int64_t nowUs) const
{
    if (!checklist_ || Closed())
        return std::nullopt;
    // An item that failed does not end the unit: the others are still judged, so every
    // fault is named and not only the first.
    const std::vector<ItemResult> items = checklist_->Results();
    const bool open
        = std::any_of(items.begin(), items.end(), [](const ItemResult& i) { return i.status == ItemStatus::Pending; });
    // Tested before the clock, so a unit whose last item was decided just as the time ran out ends
    // as Decided, not TimedOut.
    if (!open)
        return UnitEnding::Decided;
    if (SecondsLeft(nowUs) <= 0)
        return UnitEnding::TimedOut;
    return std::nullopt;
}

double UnitRun::SecondsLeft(std::int64_t nowUs) const
{
    // Goes below zero once the limit has passed. With a limit of 300 s, a start at 5000000 and now
    // at 65000000, 60 s are used and 240 remain. Both stamps must come from the same clock.
    return timeLimitS_ - static_cast<double>(nowUs - startUs_) / 1e6;
}

std::optional<UnitRecord> UnitRun::Close(UnitEnding ending, const StationFields& fields, const std::string& note)
{
    // A second call gets nullopt, so a unit that is unplugged after its verdict does not produce a
    // second record.
    if (Closed())
        return std::nullopt;
    UnitRecord r;
    r.uid = NewRecordUid();
    r.serial = Serial();
    if (identity_) {
        r.statedSerial = identity_->serial;
        r.vendorId = identity_->vendorId;
        r.productId = identity_->productId;
        r.productName = identity_->productName;
        r.firmware = identity_->firmware;
    }
    r.station = fields.station;
    r.operatorName = fields.operatorName;
    if (checklist_) {
        r.profile = checklist_->Profile().name;
        r.profileHash = profileHash_;
        const TimingVerdict timing = checklist_->Timing();
        r.hostStalls = timing.stalls;
        r.longestStallUs = timing.longestStallUs;
        // Whatever ended the unit, what was not decided by then was not reached.
        checklist_->Finish();
    }
    r.startedAt = startedAt_;
    r.endedAt = IsoTimeNowUtc();
    // Must come after Finish, so that items still open are recorded as not reached instead of
    // pending.
    r.items = checklist_ ? checklist_->Results() : std::vector<ItemResult> {};
    r.measurements = checklist_ ? checklist_->Measurements() : std::vector<Measurement> {};
    r.note = note;
    const ItemStatus verdict = VerdictOf(r.items);
    switch (ending) {
    case UnitEnding::Decided:
    case UnitEnding::Finished:
    case UnitEnding::TimedOut:
        // Nothing judged (no profile) is not a pass.
        r.verdict = verdict == ItemStatus::Pass ? "pass" : verdict == ItemStatus::Incomplete ? "incomplete" : "fail";
        // The standard texts only fill an empty note; what the operator wrote is never replaced.
        if (r.note.empty() && ending == UnitEnding::TimedOut)
            r.note = "the unit's time limit ended the test";
        break;
    case UnitEnding::FailedByHand:
        // The operator's decision overrides the items: the record says fail even when every one of
        // them passed, and the items keep their own results beside it.
        r.verdict = "fail";
        if (r.note.empty())
            r.note = "failed by hand";
        break;
    case UnitEnding::Unplugged: {
        // An item that failed before the unplug still fails the unit.
        const bool failed = std::any_of(
            r.items.begin(), r.items.end(), [](const ItemResult& i) { return i.status == ItemStatus::Fail; });
        // This ending cannot give a pass, whatever the items say, so a caller should close a
        // decided unit as Decided before it handles the unplug.
        r.verdict = failed ? "fail" : "incomplete";
        if (r.note.empty())
            r.note = "unplugged before every item was decided";
        break;
    }
    }
    // Storing the record is what makes Closed true, so it comes last, when every field is filled.
    record_ = r;
    return r;
}

std::vector<std::string> UnitRun::LearnProblems() const
{
    std::vector<std::string> problems;
    if (checklist_) {
        // Judged against a profile: only a unit that passed it is a golden unit.
        const std::vector<ItemResult> items = Results();
        for (const ItemResult& i : items) {
            if (i.status != ItemStatus::Pass)
                problems.push_back(i.item + " " + std::string(ItemStatusName(i.status)) + ": " + i.measured);
        }
        // Put in front because it explains the pending items listed after it.
        if (!Closed())
            problems.insert(problems.begin(), "the unit's test has not ended");
        return problems;
    }
    return learner_.Problems();
}

std::vector<Measurement> UnitRun::Measurements() const
{
    if (record_)
        return record_->measurements;
    return checklist_ ? checklist_->Measurements() : std::vector<Measurement> {};
}

void UnitRun::RedoStep()
{
    if (checklist_ && !record_)
        checklist_->RedoStep();
}

QcProfile UnitRun::Learn(const std::string& name) const
{
    QcProfile p = learner_.Learn(name);
    // Measured against a measuring profile: its steps kept, limits drawn in to this unit's figures.
    if (checklist_ && checklist_->Profile().measure.Enabled())
        p.measure = ProposeFrom(checklist_->Profile().measure, Measurements());
    const std::vector<std::string> problems = LearnProblems();
    // A profile from a doubtful unit is still returned, but carries the verdict and the reasons
    // with it; "unfinished" stands in while there is no record to take a verdict from.
    if (!problems.empty()) {
        p.learnedFromVerdict = record_ ? record_->verdict : "unfinished";
        p.leftOut = problems;
    }
    return p;
}

} // namespace tavik
