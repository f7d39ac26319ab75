/*
 * Judges a unit against a QC profile by turning accumulated observations into named results.
 * Events go to the observer and, when the profile enables measuring, to the guided procedure as
 * well; no item is judged at that moment, because Results works each one out again from the
 * current state whenever it is called. The ranges that scale corners, pressure and millimetres
 * come from profile and identity together, so they are passed on again when an identity arrives. A
 * Pending item can still pass with more input, until finishing turns it into NotReached.
 */
#include "qc/Checklist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

namespace tavik {

namespace {

// Rounds for display only: 132.96 reads "133.0", while the judgments below compare the unrounded
// values. snprintf cuts a longer text to the buffer instead of writing past it.
std::string Fixed(double v, int decimals = 1)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Puts the prefix before each number, so {1, 3} with "K" gives "K1 K3", and an empty list reads
// "none".
std::string Numbers(const std::vector<int>& values, const char* prefix)
{
    std::string s;
    for (int v : values) {
        if (!s.empty())
            s += ' ';
        s += prefix + std::to_string(v);
    }
    return s.empty() ? "none" : s;
}

std::string IdentityText(const UnitIdentity& id)
{
    return "vendor " + id.vendorId + ", product " + id.productId + ", name \"" + id.productName + "\", firmware \""
        + id.firmware + "\", max pressure " + std::to_string(id.maxPressure) + ", max x " + std::to_string(id.maxX)
        + ", max y " + std::to_string(id.maxY);
}

// An empty text or a zero in the profile means the field is not checked, which is how Identity_
// treats it too.
std::string Expected(const std::string& v)
{
    return v.empty() ? "any" : v;
}
std::string Expected(std::int32_t v)
{
    return v == 0 ? "any" : std::to_string(v);
}

ItemResult Make(const char* name, ItemStatus status, std::string measured, std::string expected)
{
    return ItemResult { name, status, std::move(measured), std::move(expected) };
}

} // namespace

// Lists the fixed items in the order Results builds them, so a new item has to be added in both
// places. The items of a measuring profile follow these and are not named here.
const std::vector<std::string>& Checklist::ItemNames()
{
    static const std::vector<std::string> names = { "identity", "keys", "wheel", "barrel", "corners", "pressure-range",
        "pressure-release", "report-rate", "gaps", "pen-states", "drops" };
    return names;
}

Checklist::Checklist(QcProfile profile)
    : profile_(std::move(profile))
{
    // The procedure exists only for a measuring profile, and the other methods test for it to tell
    // the two kinds of profile apart. The ranges are passed on right away, since the profile alone
    // may state them.
    if (profile_.measure.Enabled())
        procedure_.emplace(profile_.measure);
    UpdateCornerBoxes();
}

void Checklist::Feed(const TabletEvent& event, std::int64_t stampUs)
{
    observer_.Feed(event, stampUs);
    if (procedure_)
        procedure_->Feed(event, stampUs);
}

void Checklist::RedoStep()
{
    // Once the unit is finished a redo is ignored, so recorded figures can no longer be taken
    // back.
    if (procedure_ && !finished_)
        procedure_->Redo();
}

void Checklist::SetIdentity(const UnitIdentity& identity)
{
    identity_ = identity;
    // The unit may state ranges the profile leaves at 0, so boxes and scale are derived anew.
    UpdateCornerBoxes();
}

// The profile's stated range, else the unit's, else what the golden unit reached.
static std::int32_t RangeOf(
    std::int32_t profile, const std::optional<UnitIdentity>& unit, std::int32_t UnitIdentity::*field, std::int32_t seen)
{
    // With 0 in the profile, 8191 stated by the unit and 8000 seen, the result is 8191; before the
    // identity is read it is 8000. A result of 0 tells the callers that the range is unknown.
    if (profile > 0)
        return profile;
    if (unit && (*unit).*field > 0)
        return (*unit).*field;
    return seen;
}

std::int32_t Checklist::RangeX() const
{
    return RangeOf(profile_.identity.maxX, identity_, &UnitIdentity::maxX, profile_.seenMaxX);
}

std::int32_t Checklist::RangeY() const
{
    return RangeOf(profile_.identity.maxY, identity_, &UnitIdentity::maxY, profile_.seenMaxY);
}

std::int32_t Checklist::RangePressure() const
{
    return RangeOf(profile_.identity.maxPressure, identity_, &UnitIdentity::maxPressure, profile_.seenMaxPressure);
}

void Checklist::UpdateCornerBoxes()
{
    // Before the identity is read the size goes in as 0, and the procedure then has a millimetre
    // scale only if the profile states the size itself.
    observer_.SetCornerBoxes(RangeX(), RangeY(), profile_.thresholds.cornerFraction);
    if (procedure_)
        procedure_->SetScale(RangeX(), RangeY(), RangePressure(), identity_ ? identity_->widthMm : 0,
            identity_ ? identity_->heightMm : 0);
}

int Checklist::Ghosts() const
{
    const UnitObservations& o = Observations();
    // Jumps are found by the procedure alone, so a profile without one contributes 0 for them.
    return (procedure_ ? procedure_->Jumps() : 0) + o.illegalTransitions + o.pressureWhileUp;
}

// A rate once enough intervals were seen: held to the measuring profile's limit (by default
// 133 Hz), else to the share of the golden unit's rate that the report-rate item asks for.
std::optional<Measurement> Checklist::RateMeasurement(const char* name, const StateRate& rate, double learned) const
{
    // The minimum is raised to at least 1: a setting of 0 would admit a rate without a single
    // interval, and a negative one would become huge as a size_t.
    if (rate.Intervals() < static_cast<std::size_t>(std::max(1, profile_.thresholds.minIntervals)))
        return std::nullopt;
    Measurement m = profile_.measure.Make(name, rate.PerSecond());
    // Without a procedure the lower limit is a share of the learned rate: a fraction of 0.9 and a
    // learned 200 give 180. With no learned rate there is no lower limit at all. The marginal band
    // is cleared too, so the one from the measuring setup is not applied to this substitute limit.
    if (!procedure_) {
        m.lower = learned > 0 ? std::optional<double>(profile_.thresholds.rateFraction * learned) : std::nullopt;
        m.marginal = 0;
    }
    return m;
}

std::vector<Measurement> Checklist::Measurements() const
{
    std::vector<Measurement> out;
    const UnitObservations& o = Observations();
    // Gives the percentage of the known range: 4096 of 8192 is 50. An unknown range or no pressure
    // so far adds no entry, which also keeps the divisor above zero.
    if (const std::int32_t max = RangePressure(); max > 0 && o.maxPressureSeen > 0)
        out.push_back(Measurement { "pressure-reached", 100.0 * o.maxPressureSeen / max, "%",
            profile_.thresholds.pressureFraction * 100, std::nullopt, 0 });
    for (auto rate : { RateMeasurement("report-rate-hover", o.hover, profile_.hoverRate),
             RateMeasurement("report-rate-contact", o.contact, profile_.contactRate) }) {
        if (rate && !profile_.measure.LeavesOut(rate->name))
            out.push_back(*rate);
    }
    if (!procedure_)
        return out;
    for (const Measurement& m : procedure_->Measurements())
        out.push_back(m);
    const int ghosts = Ghosts();
    // A count of 0 becomes a figure only when the steps or the unit are over, because a ghost may
    // still come before that. A count above 0 is reported at once.
    if (!profile_.measure.LeavesOut("ghosts") && (ghosts > 0 || procedure_->Done() || finished_))
        out.push_back(profile_.measure.Make("ghosts", ghosts));
    return out;
}

// One item per measurement the profile takes: pending until taken, failed when the steps are
// done (or the unit ended) without it.
std::vector<ItemResult> Checklist::MeasuredItems(const std::vector<Measurement>& taken) const
{
    std::vector<ItemResult> items;
    // Results calls this only when a procedure exists, so the pointer-like access is valid here.
    // If the unit ends before the steps do, a missing figure stays Pending here and Results turns
    // it into NotReached.
    const bool over = procedure_->Done();
    for (const std::string& name : SetupMeasurements(profile_.measure)) {
        Measurement limits = profile_.measure.Make(name, 0);
        const Measurement* m = FindMeasurement(taken, name);
        // A missing report rate stays Pending even after the last step, since it depends on the
        // number of intervals and not on a step, and more of them may still arrive.
        if (!m) {
            // FinishWeights records no activation force when no plateau had the tip on with
            // pressure, hence the specific text.
            if (name == "activation-force" && over)
                items.push_back({ name, ItemStatus::Fail, "the tip never switched on", LimitText(limits) });
            else
                items.push_back(
                    { name, over && !name.starts_with("report-rate") ? ItemStatus::Fail : ItemStatus::Pending,
                        "not measured", LimitText(limits) });
            continue;
        }
        const MeasurementResult result = m->Result();
        std::string measured = MeasurementText(*m);
        // The limit is cut off because it is shown separately as the expectation. If the marker is
        // absent, find returns npos and substr keeps the whole text.
        measured = measured.substr(0, measured.find(" (limit"));
        if (result == MeasurementResult::Marginal)
            measured += " (marginal)";
        // A marginal figure still passes; the note added to the text is the only sign of it.
        items.push_back(
            { name, result == MeasurementResult::Fail ? ItemStatus::Fail : ItemStatus::Pass, measured, LimitText(*m) });
    }
    return items;
}

std::vector<ItemResult> Checklist::Results() const
{
    std::vector<ItemResult> items = { Identity_(), Keys(), WheelItem(), Barrel(), Corners(), PressureRange(),
        PressureRelease(), ReportRate(), Gaps(), PenStates(), Drops() };
    if (procedure_) {
        for (ItemResult& item : MeasuredItems(Measurements()))
            items.push_back(std::move(item));
    }
    // This sweep has to come after the measured items are appended, so that theirs are turned into
    // NotReached as well. Other statuses are left as they are.
    if (finished_) {
        for (ItemResult& r : items) {
            if (r.status == ItemStatus::Pending)
                r.status = ItemStatus::NotReached;
        }
    }
    return items;
}

ItemResult Checklist::Identity_() const
{
    const UnitIdentity& want = profile_.identity;
    std::string expected = "vendor " + Expected(want.vendorId) + ", product " + Expected(want.productId) + ", name "
        + (want.productName.empty() ? "any" : "\"" + want.productName + "\"") + ", firmware "
        + (want.firmware.empty() ? "any" : "\"" + want.firmware + "\"") + ", max pressure " + Expected(want.maxPressure)
        + ", max x " + Expected(want.maxX) + ", max y " + Expected(want.maxY);
    if (!profile_.serialPattern.empty())
        expected += ", serial matching " + profile_.serialPattern;
    // The expectation is put together before this check so that a unit not yet read already shows
    // what is wanted.
    if (!identity_)
        return Make("identity", ItemStatus::Pending, "not read yet", expected);
    const UnitIdentity& got = *identity_;
    // A value the profile expects must be stated by the unit and match; "any" matches anything.
    std::vector<std::string> wrong;
    // The absent case is tested first, because an empty value would otherwise be reported as a
    // difference. Wanting "A1" and getting "" says not stated; getting "B2" says differs. An empty
    // want adds nothing.
    auto text = [&](const std::string& w, const std::string& g, const char* field) {
        if (!w.empty() && g.empty())
            wrong.push_back(std::string(field) + " not stated by the unit");
        else if (!w.empty() && w != g)
            wrong.push_back(std::string(field) + " differs");
    };
    auto number = [&](std::int32_t w, std::int32_t g, const char* field) {
        if (w != 0 && g == 0)
            wrong.push_back(std::string(field) + " not stated by the unit");
        else if (w != 0 && w != g)
            wrong.push_back(std::string(field) + " differs");
    };
    // Vendor and product pass through the same normalization on both sides before they are
    // compared, whereas name and firmware must agree character for character.
    text(NormalizeHexId(want.vendorId), NormalizeHexId(got.vendorId), "vendor");
    text(NormalizeHexId(want.productId), NormalizeHexId(got.productId), "product");
    text(want.productName, got.productName, "name");
    text(want.firmware, got.firmware, "firmware");
    number(want.maxPressure, got.maxPressure, "max pressure");
    number(want.maxX, got.maxX, "max x");
    number(want.maxY, got.maxY, "max y");
    std::string measured = IdentityText(got);
    // Two serials that disagree fail the item even when the profile has no pattern. For the
    // pattern test the scanned serial goes first, and the stated one is used only when none was
    // scanned.
    if (!serial_.empty() && !got.serial.empty() && serial_ != got.serial)
        wrong.push_back("the unit states serial \"" + got.serial + "\", scanned \"" + serial_ + "\"");
    const std::string& serial = serial_.empty() ? got.serial : serial_;
    if (!profile_.serialPattern.empty()) {
        if (serial.empty())
            wrong.push_back("no serial scanned or stated");
        else if (!std::regex_match(serial, std::regex(profile_.serialPattern)))
            wrong.push_back("serial \"" + serial + "\" does not match");
    }
    if (!wrong.empty()) {
        measured += " (";
        for (std::size_t i = 0; i < wrong.size(); ++i)
            measured += (i ? "; " : "") + wrong[i];
        measured += ")";
    }
    return Make("identity", wrong.empty() ? ItemStatus::Pass : ItemStatus::Fail, measured, expected);
}

ItemResult Checklist::Keys() const
{
    const UnitObservations& o = Observations();
    std::vector<int> missing;
    std::vector<int> done;
    for (int k : profile_.keys) {
        // Key k uses bit k - 1, so key 5 tests 0x10. A number outside 1 to 32 gets a zero bit,
        // which avoids an invalid shift and keeps that key among the missing.
        const std::uint32_t bit = (k >= 1 && k <= 32) ? (1u << (k - 1)) : 0;
        // Both masks must hold the bit, so a key that is still held down counts as missing until
        // its release arrives.
        if (bit && (o.keysPressed & bit) && (o.keysReleased & bit))
            done.push_back(k);
        else
            missing.push_back(k);
    }
    const std::string expected = "pressed and released: " + Numbers(profile_.keys, "K");
    if (profile_.keys.empty())
        return Make("keys", ItemStatus::Pass, "no keys in the profile", expected);
    std::string measured = "done: " + Numbers(done, "K");
    if (!missing.empty())
        measured += "; missing: " + Numbers(missing, "K");
    return Make("keys", missing.empty() ? ItemStatus::Pass : ItemStatus::Pending, measured, expected);
}

ItemResult Checklist::WheelItem() const
{
    const UnitObservations& o = Observations();
    const std::string measured = std::to_string(o.wheelUp) + " up, " + std::to_string(o.wheelDown) + " down";
    // Without a wheel in the profile the item passes whatever was counted, though the counts are
    // still shown.
    if (!profile_.wheel)
        return Make("wheel", ItemStatus::Pass, measured, "no wheel in the profile");
    const bool ok = o.wheelUp >= 1 && o.wheelDown >= 1;
    return Make("wheel", ok ? ItemStatus::Pass : ItemStatus::Pending, measured, ">= 1 step each way");
}

ItemResult Checklist::Barrel() const
{
    const UnitObservations& o = Observations();
    std::vector<int> seen;
    std::vector<int> missing;
    for (int b : profile_.barrel) {
        // Unlike the keys, button b uses bit b itself: button 2 tests 0x04. A press is enough
        // here; no release is asked for.
        if (b >= 1 && b <= 3 && (o.barrelSeen & (1u << b)))
            seen.push_back(b);
        else
            missing.push_back(b);
    }
    const std::string expected = "pressed: " + Numbers(profile_.barrel, "B");
    if (profile_.barrel.empty())
        return Make("barrel", ItemStatus::Pass, "no barrel buttons in the profile", expected);
    std::string measured = "pressed: " + Numbers(seen, "B");
    if (!missing.empty())
        measured += "; missing: " + Numbers(missing, "B");
    return Make("barrel", missing.empty() ? ItemStatus::Pass : ItemStatus::Pending, measured, expected);
}

ItemResult Checklist::Corners() const
{
    static const char* const names[4] = { "top-left", "top-right", "bottom-left", "bottom-right" };
    const std::uint8_t seen = Observations().cornersSeen;
    const std::string expected
        = "in range in all four corner boxes (" + Fixed(profile_.thresholds.cornerFraction * 100, 0) + " % of X and Y)";
    // Without both ranges there is no size to take the boxes from, so the bits seen are not judged
    // yet.
    if (RangeX() <= 0 || RangeY() <= 0)
        return Make("corners", ItemStatus::Pending, "the tablet's range is not known yet", expected);
    std::string got;
    std::string missing;
    // Bits 0 to 3 follow the order of the names, so 0x05 lists top-left and bottom-left as seen.
    // Passing takes all four, 0x0F.
    for (int i = 0; i < 4; ++i) {
        std::string& s = (seen & (1u << i)) ? got : missing;
        s += s.empty() ? names[i] : std::string(" ") + names[i];
    }
    std::string measured = "seen: " + (got.empty() ? std::string("none") : got);
    if (!missing.empty())
        measured += "; missing: " + missing;
    return Make("corners", seen == 0x0F ? ItemStatus::Pass : ItemStatus::Pending, measured, expected);
}

ItemResult Checklist::PressureRange() const
{
    const std::int32_t max = RangePressure();
    // The threshold is compared unrounded: 0.95 of 8191 is 7781.45 and is shown as 7781, yet a
    // reading of 7781 stays pending and 7782 passes.
    const double need = profile_.thresholds.pressureFraction * max;
    const std::int32_t seen = Observations().maxPressureSeen;
    const std::string expected = ">= " + Fixed(need, 0) + " (" + Fixed(profile_.thresholds.pressureFraction * 100, 0)
        + " % of " + std::to_string(max) + ")";
    // The percentage is left out while the maximum is unknown, since it would divide by zero.
    const std::string measured
        = "highest " + std::to_string(seen) + (max > 0 ? " (" + Fixed(100.0 * seen / max) + " %)" : std::string());
    if (max <= 0)
        return Make("pressure-range", ItemStatus::Pending, measured, "the maximum pressure is not known yet");
    return Make("pressure-range", seen >= need ? ItemStatus::Pass : ItemStatus::Pending, measured, expected);
}

ItemResult Checklist::PressureRelease() const
{
    const UnitObservations& o = Observations();
    const std::string expected = "pressure 0 whenever the tip is up";
    // A single report of pressure with the tip up fails the item, however many strokes went well.
    // Without a stroke it stays pending, because no release has been seen yet.
    if (o.pressureWhileUp > 0)
        return Make("pressure-release", ItemStatus::Fail,
            std::to_string(o.pressureWhileUp) + " reports; first: " + o.firstPressureWhileUp, expected);
    return Make("pressure-release", o.strokes > 0 ? ItemStatus::Pass : ItemStatus::Pending,
        std::to_string(o.strokes) + " strokes released cleanly", expected);
}

ItemResult Checklist::ReportRate() const
{
    const UnitObservations& o = Observations();
    const QcThresholds& t = profile_.thresholds;
    const double hover = o.hover.PerSecond();
    const double contact = o.contact.PerSecond();
    const std::string measured = "hover " + Fixed(hover) + "/s over " + std::to_string(o.hover.Intervals())
        + " intervals, contact " + Fixed(contact) + "/s over " + std::to_string(o.contact.Intervals()) + " intervals";
    const std::string expected = "hover >= " + Fixed(t.rateFraction * profile_.hoverRate)
        + "/s, contact >= " + Fixed(t.rateFraction * profile_.contactRate) + "/s (" + Fixed(t.rateFraction * 100, 0)
        + " % of " + Fixed(profile_.hoverRate) + " and " + Fixed(profile_.contactRate) + ")";
    ItemStatus status = ItemStatus::Pass;
    // A learned rate of 0 skips that state, so with neither learned the item passes. Too few
    // intervals lower only a Pass to Pending, so that a failure found in the other state is kept.
    // A rate below its share fails outright: with a fraction of 0.9 and 200 learned, 179 fails and
    // 180 does not.
    auto judge = [&](double want, double got, std::size_t n) {
        if (want <= 0)
            return;
        if (n < static_cast<std::size_t>(std::max(1, t.minIntervals))) {
            if (status == ItemStatus::Pass)
                status = ItemStatus::Pending;
        } else if (got < t.rateFraction * want) {
            status = ItemStatus::Fail;
        }
    };
    judge(profile_.hoverRate, hover, o.hover.Intervals());
    judge(profile_.contactRate, contact, o.contact.Intervals());
    return Make("report-rate", status, measured, expected);
}

TimingVerdict Checklist::Timing() const
{
    const QcThresholds& t = profile_.thresholds;
    return observer_.Timing().Judge({ profile_.medianIntervalUs, t.gapFactor, t.spacingFraction });
}

ItemResult Checklist::Gaps() const
{
    const TimingVerdict v = Timing();
    // A median of 0 or less in the profile means the unit's own is the basis, and the text has to
    // say which of the two was used.
    const bool own = profile_.medianIntervalUs <= 0;
    // Times are held in microseconds and divided by 1000 for display, so 22500 reads 22.50 ms.
    const std::string expected = "no interval > " + Fixed(v.limitUs / 1000.0, 2) + " ms without a report ("
        + Fixed(profile_.thresholds.gapFactor) + " x " + (own ? "the unit's" : "the profile's") + " median "
        + Fixed(v.medianUs / 1000.0, 2) + " ms) while the pen is in range";
    std::string measured = std::to_string(v.gaps) + " gaps";
    if (v.gaps > 0)
        measured += ", longest " + Fixed(static_cast<double>(v.longestGapUs) / 1000.0, 2) + " ms";
    measured += "; longest interval " + Fixed(static_cast<double>(v.longestIntervalUs) / 1000.0, 2) + " ms of "
        + std::to_string(v.judgedIntervals);
    if (v.stalls > 0)
        measured += "; " + HostStallsText(v);
    // The order of these checks sets the verdict. A gap fails the unit even if the station stalled
    // as well; without one, an interval that could hide a gap makes the result Incomplete, and
    // only then does the number of judged intervals decide between Pass and Pending.
    if (v.gaps > 0)
        return Make("gaps", ItemStatus::Fail, measured, expected);
    if (v.hidden > 0)
        return Make("gaps", ItemStatus::Incomplete,
            measured + "; " + std::to_string(v.hidden) + " could hide a gap of the unit: retest", expected);
    const bool enough = v.judgedIntervals >= static_cast<std::size_t>(std::max(1, profile_.thresholds.minIntervals));
    return Make("gaps", enough ? ItemStatus::Pass : ItemStatus::Pending, measured, expected);
}

std::string HostStallsText(const TimingVerdict& v)
{
    return "station busy: " + std::to_string(v.stalls) + (v.stalls == 1 ? " stall" : " stalls") + ", longest "
        + Fixed(static_cast<double>(v.longestStallUs) / 1000.0, 0) + " ms";
}

ItemResult Checklist::PenStates() const
{
    const UnitObservations& o = Observations();
    const std::string expected = "no illegal pen-state transition";
    if (o.illegalTransitions > 0)
        return Make("pen-states", ItemStatus::Fail,
            std::to_string(o.illegalTransitions) + " illegal; first: " + o.firstIllegal, expected);
    // At least one stroke is needed before the absence of illegal transitions counts as a pass.
    return Make("pen-states", o.strokes > 0 ? ItemStatus::Pass : ItemStatus::Pending,
        std::to_string(o.strokes) + " strokes, none illegal", expected);
}

ItemResult Checklist::Drops() const
{
    // Events are lost at the station (a queue that overflowed), never by the unit: what it did
    // then is unknown, so the unit is to be tested again rather than failed.
    const std::uint64_t drops = Observations().drops;
    // This item passes from the outset, as nothing has to be done on the unit for it, and the
    // first lost event turns it Incomplete.
    if (drops > 0)
        return Make(
            "drops", ItemStatus::Incomplete, std::to_string(drops) + " events lost by the station: retest", "0 lost");
    return Make("drops", ItemStatus::Pass, "0 lost", "0 lost");
}

} // namespace tavik
