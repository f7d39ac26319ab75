#pragma once
// How a profile measures a unit's pen: the guided steps in order, the tablet's size in
// millimetres, the fixtures (spacer, weights) and the limits each measurement is held to.

#include "qc/Measurement.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

enum class StepKind {
    StillContact, // pen stood in its holder, tip down, left still: jitter-contact
    StillHover, // pen held still about 5 mm up: jitter-hover
    Line, // a stroke along a ruler: linearity, backwards, duplicates
    HoverRange, // pen lying on the spacer: hover-range
    Weight, // one weight of the set on the pen in its holder: activation-force, pressure-curve
    SteadyStroke, // a stroke at a steady weight: pressure-steady
    Targets, // targets tapped one by one on a pen display's screen: accuracy
    Eraser, // the pen turned over and touched with its eraser end: eraser
};

struct MeasureStep {
    StepKind kind = StepKind::StillContact;
    double weightG = 0; // Weight steps only
    friend bool operator==(const MeasureStep&, const MeasureStep&) = default;
};

// A limit of one measurement as the profile states it; what it leaves unsaid is the default.
struct MeasureLimit {
    std::optional<double> lower;
    std::optional<double> upper;
    std::optional<double> marginal;
    friend bool operator==(const MeasureLimit&, const MeasureLimit&) = default;
};

struct MeasureSetup {
    double widthMm = 0; // the active area; 0: as the unit's report descriptor gives it
    double heightMm = 0;
    std::vector<MeasureStep> steps;
    double spacerMm = 5;
    double activationG = 20; // the weight under which the tip must switch on
    bool logCurve = false; // the pressure curve must follow log(weight) (r² ≥ the limit)
    double maxJumpMm = 10; // a move between two reports larger than this is a ghost
    int targets = 16; // targets of the accuracy step
    int targetsWithin = 14; // ... of which at least this many must be hit within the limit
    // The pen display's screen; 0: the size the system gives (at the station), else the
    // active area's (a pen display's active area is its screen).
    double screenWidthMm = 0, screenHeightMm = 0;
    std::map<std::string, MeasureLimit> limits; // overrides of the default limits
    std::vector<std::string> leftOut; // measurements not taken or not judged
    std::map<std::string, double> golden; // what the unit it was learned from measured

    bool Enabled() const { return !steps.empty(); }
    bool LeavesOut(const std::string& name) const;
    // The measurement with its value, unit and the limits it is held to: the default
    // pass line, replaced by whatever the profile states.
    Measurement Make(const std::string& name, double value) const;
    friend bool operator==(const MeasureSetup&, const MeasureSetup&) = default;
};

// The step names of a profile file: "still-contact", "still-hover", "line", "hover-range",
// "weight", "steady-stroke", "targets", "eraser".
std::string_view StepName(StepKind kind);
std::optional<StepKind> StepFromName(std::string_view name);

// What the operator is asked to do, e.g. "Place the 50 g weight on the pen".
std::string StepInstruction(const MeasureStep& step, const MeasureSetup& setup);

// The measurements a step yields, in the order they are reported.
std::vector<std::string> StepMeasurements(const MeasureStep& step, const MeasureSetup& setup, bool lastWeight);

// Every measurement the setup takes, in order: the steps', then the whole unit's
// (report-rate-hover, report-rate-contact, ghosts), leaving out what the profile leaves out.
std::vector<std::string> SetupMeasurements(const MeasureSetup& setup);

// The published default limit for a measurement and its unit ("mm", "g", ...).
MeasureLimit DefaultLimit(const std::string& name, const MeasureSetup& setup);
std::string MeasurementUnit(const std::string& name);

// The setup for units of a golden unit's model: its figures kept, and each limit drawn in
// towards them (three times a figure held under a limit, nine tenths of one held above),
// never looser than the limit it had.
MeasureSetup ProposeFrom(const MeasureSetup& setup, const std::vector<Measurement>& golden);

// The default steps: still in contact, still in hover, the line, the spacer, the weight set
// 20, 50, 100, 150 and 250 g, and a steady stroke.
std::vector<MeasureStep> DefaultSteps();

} // namespace tavik
