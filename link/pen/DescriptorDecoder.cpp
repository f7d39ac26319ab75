/*
 * Sorts a digitizer's mapped fields into one plan per report id at construction, then turns each
 * report into events by looking up its plan and running the pen half before the pad half. Contact,
 * pen position, held buttons and ring position belong to the decoder rather than to a plan, so
 * they carry over between reports, also of different ids. Events come from comparing a report with
 * that state, so reports must be decoded in the order they arrived, and not by two threads at
 * once, as nothing here locks.
 */
#include "link/pen/DescriptorDecoder.h"

#include <algorithm>

namespace tavik {

namespace {

constexpr std::size_t Role(DigitizerRole r)
{
    return static_cast<std::size_t>(r);
}

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

DescriptorDecoder::DescriptorDecoder(const DigitizerMap& map, bool numbered)
    : numbered_(numbered)
{
    // The array starts zeroed, and 0 is a valid plan index, so unused ids need -1.
    planOf_.fill(-1);
    for (const auto& a : map.buttonArrays)
        PlanFor(a.location.reportId).buttonArrays.push_back(a);
    for (const auto& f : map.fields) {
        Plan& plan = PlanFor(f.location.reportId);
        const Slot s { true, f.location, f.nullState, f.relative };
        if (f.role == DigitizerRole::Button) {
            if (f.button <= 32)
                plan.buttons.push_back({ s, f.button });
            continue;
        }
        auto& slot = plan.roles[Role(f.role)];
        if (!slot.present)
            slot = s;
        // Only these four roles make a report a pen report; one with just pressure or a wheel
        // yields no pen event.
        plan.hasPen = plan.hasPen || f.role == DigitizerRole::X || f.role == DigitizerRole::Y
            || f.role == DigitizerRole::Tip || f.role == DigitizerRole::InRange;
    }
}

// Creates the plan on first use. The reference points into plans_, so a later call that adds a
// plan can invalidate it; finish with it before then.
DescriptorDecoder::Plan& DescriptorDecoder::PlanFor(std::uint8_t reportId)
{
    auto& index = planOf_[reportId];
    if (index < 0) {
        index = static_cast<std::int16_t>(plans_.size());
        plans_.emplace_back();
    }
    return plans_[static_cast<std::size_t>(index)];
}

// A missing field or a too short report leaves value untouched; a null reading stores the raw
// number but still returns false.
bool DescriptorDecoder::Read(const Slot& s, std::span<const std::uint8_t> report, std::int64_t& value)
{
    if (!s.present || !s.location.Fits(report))
        return false;
    value = s.location.Read(report);
    // Out of range with Null state set: the device says it has no value now.
    return !(s.nullState && (value < s.location.logicalMin || value > s.location.logicalMax));
}

void DescriptorDecoder::Decode(std::span<const std::uint8_t> report, DecodedReport& out)
{
    out.count = 0;
    if (report.empty())
        return;
    const int index = planOf_[numbered_ ? report[0] : 0];
    if (index < 0)
        return;
    const Plan& plan = plans_[static_cast<std::size_t>(index)];
    if (plan.hasPen)
        DecodePen(plan, report, out);
    DecodePad(plan, report, out);
}

void DescriptorDecoder::DecodePen(const Plan& plan, std::span<const std::uint8_t> report, DecodedReport& out)
{
    const auto& r = plan.roles;
    std::int64_t v = 0;
    const auto flag = [&](DigitizerRole role) { return Read(r[Role(role)], report, v) && v != 0; };

    TabletEvent e;
    e.kind = Pen;
    // An axis that gives no value keeps its last position, so the event does not jump to 0.
    if (Read(r[Role(DigitizerRole::X)], report, v))
        lastX_ = Clamp32(v);
    if (Read(r[Role(DigitizerRole::Y)], report, v))
        lastY_ = Clamp32(v);
    e.x = lastX_;
    e.y = lastY_;
    std::int64_t pressure = 0;
    const bool hasPressure = Read(r[Role(DigitizerRole::Pressure)], report, pressure);
    e.pressure = static_cast<std::uint16_t>(std::clamp<std::int64_t>(pressure, 0, 0xFFFF));

    // A pen without a tip switch touches while it presses; one without an
    // in-range bit is in range while it reports.
    // The eraser end touching reports Eraser instead of Tip Switch: the pen is in contact then
    // too, and its pressure is the eraser's.
    const bool tipSwitch = r[Role(DigitizerRole::Tip)].present ? flag(DigitizerRole::Tip) : hasPressure && pressure > 0;
    const bool tip = tipSwitch || flag(DigitizerRole::Eraser);
    // Contact overrides a cleared in-range bit, so a touching pen does not count as gone.
    const bool inRange = r[Role(DigitizerRole::InRange)].present ? flag(DigitizerRole::InRange) || tip : true;

    PenAxes axes;
    axes.hasTilt = r[Role(DigitizerRole::TiltX)].present || r[Role(DigitizerRole::TiltY)].present;
    if (Read(r[Role(DigitizerRole::TiltX)], report, v))
        axes.tiltX = Clamp32(v);
    if (Read(r[Role(DigitizerRole::TiltY)], report, v))
        axes.tiltY = Clamp32(v);
    axes.hasTwist = Read(r[Role(DigitizerRole::Twist)], report, v);
    axes.twist = axes.hasTwist ? Clamp32(v) : 0;
    const bool eraserSwitch = flag(DigitizerRole::Eraser);
    axes.hasEraser = r[Role(DigitizerRole::Eraser)].present || r[Role(DigitizerRole::Invert)].present;
    axes.eraser = eraserSwitch || flag(DigitizerRole::Invert);
    axes.hasSerial = Read(r[Role(DigitizerRole::Serial)], report, v);
    axes.serial = axes.hasSerial ? static_cast<std::uint64_t>(v) : 0;

    // Uses tipSwitch rather than tip: on a pen with a tip switch, an eraser touch alone sets the
    // eraser bit without the tip bit.
    e.penButtons = static_cast<std::uint16_t>((tipSwitch ? kPenTipBit : 0)
        | (flag(DigitizerRole::Barrel1) ? kPenBarrel1Bit : 0) | (flag(DigitizerRole::Barrel2) ? kPenBarrel2Bit : 0)
        | (eraserSwitch ? kPenEraserBit : 0) | (flag(DigitizerRole::Invert) ? kPenInvertBit : 0));

    // A touching pen that goes out of range gives PenUp and then Leave, so that contact is closed
    // first; further out-of-range reports give no pen event.
    if (!inRange) {
        if (contact_) {
            e.penState = PenUp;
            out.Add(e, axes);
            contact_ = false;
            lastPenState_ = PenUp;
        }
        if (lastPenState_ != Leave) {
            e.penState = Leave;
            e.pressure = 0;
            e.penButtons = 0;
            out.Add(e, axes);
            lastPenState_ = Leave;
        }
        return;
    }
    // Starting without contact, tip readings 0, 1, 1, 0, 0 give Hover, PenDown, PenMove, PenUp,
    // Hover.
    if (tip)
        e.penState = contact_ ? PenMove : PenDown;
    else
        e.penState = contact_ ? PenUp : Hover;
    contact_ = tip;
    lastPenState_ = e.penState;
    out.Add(e, axes);
}

void DescriptorDecoder::DecodePad(const Plan& plan, std::span<const std::uint8_t> report, DecodedReport& out)
{
    std::int64_t v = 0;
    // A report without button fields says nothing about buttons, so it must not clear
    // heldButtons_.
    if (!plan.buttons.empty() || !plan.buttonArrays.empty()) {
        std::uint32_t held = 0;
        for (const auto& b : plan.buttons)
            if (Read(b.slot, report, v) && v != 0)
                held |= 1u << (b.index - 1);
        // Each value of an array names one held button (or none).
        for (const auto& a : plan.buttonArrays) {
            for (std::uint32_t k = 0; k < a.count; ++k) {
                const FieldLocation value = a.location.Value(k);
                if (!value.Fits(report))
                    break;
                const std::uint16_t button = a.ButtonOf(value.Read(report));
                if (button >= 1 && button <= 32)
                    held |= 1u << (button - 1);
            }
        }
        // One key event per change: held going from 1 to 3 gives state 1 with mask 3, the whole
        // held set; 3 to 1 gives state 0 with mask 2, the released button; 1 to 0 gives state 0
        // with mask -1. When one report both presses and releases, the press branch is taken.
        if (held != heldButtons_) {
            TabletEvent e;
            e.kind = Key;
            const std::uint32_t pressed = held & ~heldButtons_;
            if (pressed != 0) {
                e.keyMask = static_cast<std::int32_t>(held);
                e.keyState = 1;
            } else {
                e.keyMask = held == 0 ? -1 : static_cast<std::int32_t>(heldButtons_ & ~held);
                e.keyState = 0;
            }
            heldButtons_ = held;
            out.Add(e);
        }
    }

    const Slot& wheel = plan.roles[Role(DigitizerRole::Wheel)];
    if (!wheel.present)
        return;
    int step = 0;
    if (!Read(wheel, report, v)) {
        // Forgets the position, so the next touch elsewhere on the ring gives no step.
        wheelKnown_ = false; // a ring without a finger on it
    } else if (wheel.relative) {
        step = v > 0 ? 1 : v < 0 ? -1 : 0;
    } else {
        // An absolute ring: the shorter way round from the last position.
        if (wheelKnown_ && v != lastWheel_) {
            // On a ring of 0 to 71 the span is 72: going from 71 to 0 gives -71, below -36, so 72
            // is added and the step is 1.
            const std::int64_t span = wheel.location.logicalMax - wheel.location.logicalMin + 1;
            std::int64_t delta = v - lastWheel_;
            if (span > 1 && delta > span / 2)
                delta -= span;
            else if (span > 1 && delta < -span / 2)
                delta += span;
            step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
        }
        wheelKnown_ = true;
        lastWheel_ = v;
    }
    // The direction travels in penId as 1 or -1; the distance moved is dropped.
    if (step != 0) {
        TabletEvent e;
        e.kind = Wheel;
        e.penId = static_cast<std::int16_t>(step);
        out.Add(e);
    }
}

} // namespace tavik
