/*
 * Leads the pen through the profile's steps and turns the samples of each into measurements. Feed
 * drops events until the scale is known, converts a pen event to millimetres and percent, counts
 * jumps, and passes the sample to the handler of the current step. A handler gathers samples in
 * state_ until its condition holds, then records its figures and calls Complete, which moves on
 * with an empty state. Redo relies on what Complete stored to take a step back.
 */
#include "qc/GuidedProcedure.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

// PenUp counts as hover because the tip has lifted while the pen is still in range. A state not
// listed is treated as out of range, so it ends a collection instead of joining it.
PenPlace PlaceOf(std::int32_t penState)
{
    switch (penState) {
    case PenDown:
    case PenMove:
        return PenPlace::Contact;
    case Hover:
    case PenUp:
        return PenPlace::Hover;
    default:
        return PenPlace::OutOfRange;
    }
}

} // namespace

GuidedProcedure::GuidedProcedure(MeasureSetup setup)
    : setup_(std::move(setup))
{
    // A screen stated by the profile comes first, then the stated active area. If both are 0, the
    // targets wait for a later size.
    if (setup_.screenWidthMm > 0)
        SetScreen(setup_.screenWidthMm, setup_.screenHeightMm);
    else
        SetScreen(setup_.widthMm, setup_.heightMm);
}

void GuidedProcedure::SetScale(
    std::int32_t maxX, std::int32_t maxY, std::int32_t maxPressure, double widthMm, double heightMm)
{
    // Both dimensions must be stated for the profile's size to count, so width and height are
    // never mixed from two sources.
    const bool stated = setup_.widthMm > 0 && setup_.heightMm > 0;
    const double width = stated ? setup_.widthMm : widthMm;
    const double height = stated ? setup_.heightMm : heightMm;
    // A width of 200 mm over 40000 counts gives 0.005 mm per count; 0 marks an unknown scale.
    mmPerX_ = maxX > 0 && width > 0 ? width / maxX : 0;
    mmPerY_ = maxY > 0 && height > 0 ? height / maxY : 0;
    // Without a stated screen, the targets are placed on the active area, now known.
    if (!stated && setup_.screenWidthMm <= 0 && screenWidthMm_ <= 0 && width > 0)
        SetScreen(width, height);
    maxX_ = maxX;
    maxY_ = maxY;
    maxPressure_ = maxPressure;
}

void GuidedProcedure::SetScreen(double widthMm, double heightMm)
{
    // What the profile states about its display wins over what the system says.
    if (setup_.screenWidthMm > 0 && (widthMm != setup_.screenWidthMm || heightMm != setup_.screenHeightMm))
        return;
    screenWidthMm_ = widthMm;
    screenHeightMm_ = heightMm;
    targets_ = TargetGrid(widthMm, heightMm, setup_.targets);
}

std::string GuidedProcedure::Instruction() const
{
    // After the last step step_ is past the end of the list, so the lookup below needs this guard.
    if (Done())
        return {};
    std::string text = StepInstruction(setup_.steps[step_], setup_);
    if (AtStep(StepKind::Targets) && !targets_.empty())
        text += " (" + std::to_string(TargetIndex() + 1) + " of " + std::to_string(targets_.size()) + ")";
    return text;
}

bool GuidedProcedure::IsLastWeight(std::size_t index) const
{
    // Other kinds of step may stand between the weights, so all later steps are searched, not just
    // the next.
    for (std::size_t i = index + 1; i < setup_.steps.size(); ++i) {
        if (setup_.steps[i].kind == StepKind::Weight)
            return false;
    }
    return setup_.steps[index].kind == StepKind::Weight;
}

void GuidedProcedure::Feed(const TabletEvent& event, std::int64_t stampUs)
{
    if (event.kind != Pen || !Scaled())
        return;
    PenSample s;
    s.stampUs = stampUs;
    s.rawX = event.x;
    s.rawY = event.y;
    s.rawPressure = event.pressure;
    s.xMm = event.x * mmPerX_;
    s.yMm = event.y * mmPerY_;
    s.pressurePct = 100.0 * event.pressure / maxPressure_;
    s.place = PlaceOf(event.penState);
    // A jump is counted while the tip stays down, where it draws a stray line; a pen that
    // leaves and comes back, or sweeps across in hover, may land anywhere.
    if (s.place != PenPlace::Contact) {
        last_.reset();
    } else {
        // PenDown is exempt, as a new touch may land anywhere. The sample becomes the new
        // reference even after a jump, so one leap is counted once.
        if (last_ && event.penState != PenDown && DistanceMm(*last_, s) > setup_.maxJumpMm)
            ++jumps_;
        last_ = s;
    }
    // Jumps are counted above this check and so go on counting after the last step.
    if (Done())
        return;
    const std::size_t before = step_;
    refeed_ = false;
    FeedStep(s, event);
    // The move that ended one step (the pen set down after the spacer) may begin the next.
    if (step_ != before && refeed_ && !Done())
        FeedStep(s, event);
    // Set after the handlers have run, because FeedWeight compares with the place of the sample
    // before this one.
    prevPlace_ = s.place;
}

void GuidedProcedure::FeedStep(const PenSample& s, const TabletEvent& event)
{
    switch (setup_.steps[step_].kind) {
    case StepKind::StillContact:
        FeedStill(s, PenPlace::Contact);
        break;
    case StepKind::StillHover:
        FeedStill(s, PenPlace::Hover);
        break;
    case StepKind::Line:
    case StepKind::SteadyStroke:
        FeedStroke(s, event);
        break;
    case StepKind::HoverRange:
        FeedHoverRange(s);
        break;
    case StepKind::Weight:
        FeedWeight(s);
        break;
    case StepKind::Targets:
        FeedTap(event);
        break;
    case StepKind::Eraser:
        FeedEraser(event);
        break;
    }
}

void GuidedProcedure::FeedStill(const PenSample& s, PenPlace want)
{
    std::vector<PenSample>& w = state_.window;
    if (s.place != want) {
        w.clear();
        return;
    }
    // Distance is measured from the first sample of the window, not the previous one, so slow
    // drift cannot pass as holding still. The window then starts over with the current sample.
    if (!w.empty() && DistanceMm(s, w.front()) > kStillRadiusMm)
        w.clear();
    w.push_back(s);
    if (w.back().stampUs - w.front().stampUs >= kStillUs) {
        Record(want == PenPlace::Contact ? "jitter-contact" : "jitter-hover", JitterMm(w));
        Complete();
    }
}

void GuidedProcedure::FeedStroke(const PenSample& s, const TabletEvent& event)
{
    std::vector<PenSample>& w = state_.window;
    if (s.place == PenPlace::Contact) {
        if (event.penState == PenDown)
            w.clear();
        w.push_back(s);
        return;
    }
    // The stroke is judged at the first sample off the surface, which is not added, so the window
    // holds contact samples only.
    if (w.empty())
        return;
    // Length is the distance between first and last sample, so a loop that ends near its start is
    // not accepted however long it took.
    const bool stroke
        = w.back().stampUs - w.front().stampUs >= kStrokeUs && DistanceMm(w.front(), w.back()) >= kStrokeMm;
    if (stroke) {
        if (setup_.steps[step_].kind == StepKind::Line) {
            Record("linearity", LinearityMm(w));
            Record("backwards", BackwardSteps(w));
            Record("duplicates", DuplicateSamples(w));
        } else {
            Record("pressure-steady", PressureSteadiness(w));
        }
        Complete();
        return;
    }
    w.clear(); // a tap or a short stroke: not the one asked for
}

void GuidedProcedure::FeedHoverRange(const PenSample& s)
{
    std::vector<PenSample>& w = state_.window;
    if (s.place == PenPlace::Contact) {
        // Set down for the next step: the spacer is done with, however long the pen stayed.
        if (state_.sawPen) {
            Record("hover-range", static_cast<double>(state_.longestHoverUs) / 1e6);
            refeed_ = true;
            Complete();
        }
        // Contact carried over from the step before does not end this one; the pen must have been
        // off the surface first.
        return;
    }
    state_.sawPen = true;
    if (s.place != PenPlace::Hover) {
        w.clear();
        return;
    }
    if (!w.empty() && DistanceMm(s, w.front()) > kStillRadiusMm)
        w.clear();
    w.push_back(s);
    // The longest stretch survives a cleared window: 0.4 s of hover, a drift, then 0.2 s leaves
    // 0.4 s, provided neither reaches the goal.
    state_.longestHoverUs = std::max(state_.longestHoverUs, w.back().stampUs - w.front().stampUs);
    if (state_.longestHoverUs >= kHoverRangeUs) {
        Record("hover-range", static_cast<double>(state_.longestHoverUs) / 1e6);
        Complete();
    }
}

void GuidedProcedure::FeedWeight(const PenSample& s)
{
    std::vector<PenSample>& w = state_.window;
    if (!state_.armed) {
        // A plateau counts only once the pen was taken away or set down in this step, so the
        // last weight's pressure is never taken for this one's.
        if (s.place == PenPlace::OutOfRange || (prevPlace_ && *prevPlace_ != s.place))
            state_.armed = true;
        // The sample that arms the step is not collected; the plateau starts with a later one.
        return;
    }
    if (s.place == PenPlace::OutOfRange) {
        w.clear();
        return;
    }
    if (!w.empty()) {
        const PenSample& first = w.front();
        // The tolerance is 3 % of the first reading but at least one percentage point: 50 % allows
        // 1.5, 10 % allows 1.
        const double tolerance = std::max(1.0, 0.03 * first.pressurePct);
        if (s.place != first.place || DistanceMm(s, first) > kStillRadiusMm
            || std::abs(s.pressurePct - first.pressurePct) > tolerance)
            w.clear();
    }
    w.push_back(s);
    if (w.back().stampUs - w.front().stampUs < kPlateauUs)
        return;
    double mean = 0;
    for (const PenSample& p : w)
        mean += p.pressurePct;
    mean /= static_cast<double>(w.size());
    // Steady hover makes a plateau too, stored without the tip, and shows that this weight did not
    // switch it on.
    plateaus_.push_back(Plateau { setup_.steps[step_].weightG, mean, w.front().place == PenPlace::Contact });
    // The summary figures must be recorded before Complete files the names under this step, or
    // Redo could not remove them with it.
    if (IsLastWeight(step_))
        FinishWeights();
    Complete();
}

void GuidedProcedure::FeedTap(const TabletEvent& event)
{
    if (event.penState != PenDown || targets_.empty() || maxX_ <= 0 || maxY_ <= 0)
        return;
    // The unit spans the whole screen it is mapped to, so its fraction of the area is the
    // screen's fraction too.
    const TargetPoint& target = targets_[state_.tapErrorsMm.size()];
    // The number of errors so far is the index of the next target. For an x of 10000 out of 40000
    // on a 300 mm screen, the tap lies at 75 mm.
    const double x = static_cast<double>(event.x) / maxX_ * screenWidthMm_;
    const double y = static_cast<double>(event.y) / maxY_ * screenHeightMm_;
    state_.tapErrorsMm.push_back(std::hypot(x - target.xMm, y - target.yMm));
    if (state_.tapErrorsMm.size() < targets_.size())
        return;
    // The figure is the error that the required share of targets stays within.
    std::vector<double> errors = state_.tapErrorsMm;
    std::sort(errors.begin(), errors.end());
    // With 9 taps and 8 required, the figure is the 8th smallest error. The clamp keeps the index
    // valid for a setting of 0 or one above the number of taps.
    const auto within = std::clamp<std::size_t>(static_cast<std::size_t>(setup_.targetsWithin), 1, errors.size());
    Record("accuracy", errors[within - 1]);
    Complete();
}

void GuidedProcedure::FeedEraser(const TabletEvent& event)
{
    const bool touching = (event.penButtons & (kPenTipBit | kPenEraserBit)) != 0 || event.penState == PenDown
        || event.penState == PenMove;
    // Touching from the step before (the last tap, a weight) is not this step's touch.
    if (!state_.armed) {
        // The first event without a touch arms the step and is used up by that.
        state_.armed = !touching;
        return;
    }
    if (!touching) {
        if (event.penState != Leave && (event.penButtons & kPenInvertBit) != 0)
            state_.sawInvert = true;
        return;
    }
    // A 1 needs the pen seen inverted off the surface during this step and the eraser bit set on
    // touching. Any other touch records 0 and ends the step as well.
    Record("eraser", state_.sawInvert && (event.penButtons & kPenEraserBit) != 0 ? 1 : 0);
    Complete();
}

void GuidedProcedure::FinishWeights()
{
    // The lightest weight that switched the tip on; none did: not measured, so not passed.
    std::optional<double> activation;
    for (const Plateau& p : plateaus_) {
        if (p.tip && p.pressurePct > 0 && (!activation || p.weightG < *activation))
            activation = p.weightG;
    }
    if (activation)
        Record("activation-force", *activation);
    int falls = 0;
    std::vector<double> weights, logWeights, pressures;
    for (std::size_t i = 0; i < plateaus_.size(); ++i) {
        const Plateau& p = plateaus_[i];
        // Plateaus are compared in step order, and an equal pressure counts as a fall: 20, 35, 35,
        // 50 gives 1. Nothing is compared until the plateau before had the tip on with pressure.
        if (i > 0 && plateaus_[i - 1].tip && plateaus_[i - 1].pressurePct > 0
            && p.pressurePct <= plateaus_[i - 1].pressurePct)
            ++falls;
        // A weight of 0 has no logarithm and is left out. The three lists grow together so their
        // entries stay paired for the fits.
        if (p.tip && p.pressurePct > 0 && p.weightG > 0) {
            weights.push_back(p.weightG);
            logWeights.push_back(std::log(p.weightG));
            pressures.push_back(p.pressurePct);
        }
    }
    Record("pressure-curve", falls);
    Record("pressure-curve-log-r2", FitR2(logWeights, pressures));
    Record("pressure-curve-linear-r2", FitR2(weights, pressures));
}

void GuidedProcedure::Record(const std::string& name, double value)
{
    if (setup_.LeavesOut(name))
        return;
    Measurement m = setup_.Make(name, value);
    // A name already recorded is overwritten in place, so the list holds one entry per name with
    // the latest value.
    auto it = std::find_if(
        measurements_.begin(), measurements_.end(), [&](const Measurement& x) { return x.name == name; });
    if (it != measurements_.end())
        *it = std::move(m);
    else
        measurements_.push_back(std::move(m));
    taken_.push_back(name);
}

void GuidedProcedure::Complete()
{
    // Both lists gain one entry per completed step, even if it recorded nothing, which keeps them
    // in line with step_ for Redo.
    stepTaken_.push_back(std::move(taken_));
    stepPlateaus_.push_back(plateaus_.size());
    // A moved-from vector has no specified content, so it is emptied before the next step uses it.
    taken_.clear();
    ++step_;
    state_ = StepState {};
}

void GuidedProcedure::Redo()
{
    // What the unfinished step gathered is dropped, and then the step completed before it is
    // reopened. At the first step there is none to reopen.
    state_ = StepState {};
    taken_.clear();
    if (step_ == 0)
        return;
    --step_;
    for (const std::string& name : stepTaken_.back())
        std::erase_if(measurements_, [&](const Measurement& m) { return m.name == name; });
    stepTaken_.pop_back();
    stepPlateaus_.pop_back();
    // The stored counts are totals after each step: with 1, 2, 3 the last is popped and the
    // plateaus shrink to 2. Jumps are not taken back.
    plateaus_.resize(stepPlateaus_.empty() ? 0 : stepPlateaus_.back());
}

} // namespace tavik
