#pragma once
// The checklist a unit is judged by: one result per item, live while the unit is worked,
// final once the unit is finished.

#include "qc/GuidedProcedure.h"
#include "qc/QcItem.h"
#include "qc/QcProfile.h"
#include "qc/UnitObserver.h"

#include <optional>
#include <vector>

namespace tavik {

class Checklist {
public:
    explicit Checklist(QcProfile profile);

    void SetIdentity(const UnitIdentity& identity);
    // The serial the station named the unit by (scanned or typed); empty when none was.
    void SetSerial(const std::string& serial) { serial_ = serial; }
    void Feed(const TabletEvent& event, std::int64_t stampUs);
    void FeedReport(const ReportArrival& report) { observer_.FeedReport(report); }
    void SetDrops(std::uint64_t drops) { observer_.SetDrops(drops); }
    // The unit is done: an item still pending was not reached.
    void Finish() { finished_ = true; }
    bool Finished() const { return finished_; }

    std::vector<ItemResult> Results() const;
    ItemStatus Verdict() const { return VerdictOf(Results()); }

    const QcProfile& Profile() const { return profile_; }
    const std::optional<UnitIdentity>& Identity() const { return identity_; }
    const UnitObservations& Observations() const { return observer_.Observations(); }
    TimingVerdict Timing() const;
    const std::string& Serial() const { return serial_; }

    // Every figure taken so far: pressure reached and report rates for every unit; with a
    // measuring profile, the guided steps' figures and ghosts.
    std::vector<Measurement> Measurements() const;
    // The guided measuring steps, when the profile has any.
    const GuidedProcedure* Procedure() const { return procedure_ ? &*procedure_ : nullptr; }
    void RedoStep();
    // The physical size of the screen the unit is mapped to, for the accuracy targets.
    void SetScreen(double widthMm, double heightMm)
    {
        if (procedure_)
            procedure_->SetScreen(widthMm, heightMm);
    }

    // The items in the order they are reported.
    static const std::vector<std::string>& ItemNames();

private:
    ItemResult Identity_() const;
    ItemResult Keys() const;
    ItemResult WheelItem() const;
    ItemResult Barrel() const;
    ItemResult Corners() const;
    ItemResult PressureRange() const;
    ItemResult PressureRelease() const;
    ItemResult ReportRate() const;
    ItemResult Gaps() const;
    ItemResult PenStates() const;
    ItemResult Drops() const;
    std::vector<ItemResult> MeasuredItems(const std::vector<Measurement>& taken) const;
    std::optional<Measurement> RateMeasurement(const char* name, const StateRate& rate, double learned) const;
    int Ghosts() const;

    std::int32_t RangeX() const;
    std::int32_t RangeY() const;
    std::int32_t RangePressure() const;
    void UpdateCornerBoxes();

    QcProfile profile_;
    std::optional<UnitIdentity> identity_;
    std::string serial_;
    UnitObserver observer_;
    std::optional<GuidedProcedure> procedure_;
    bool finished_ = false;
};

// "station busy: 3 stalls, longest 25 ms"
std::string HostStallsText(const TimingVerdict& timing);

} // namespace tavik
