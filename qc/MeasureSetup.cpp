/*
 * Holds the rules that tie guided steps to measurements, and measurements to units and limits,
 * with names as the keys between them. A step's kind gives its instruction and the figures it
 * yields; a figure's name then gives its unit and its default limit, over which Make lays what the
 * profile states. ProposeFrom goes through Make as well, so it tightens the limits really in
 * force. Names are plain strings compared in several functions, so a new or renamed measurement
 * has to be changed in the unit, limit and step lists together.
 */
#include "qc/MeasureSetup.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

struct NamedStep {
    StepKind kind;
    std::string_view name;
};

// Serves the lookup in both directions; a kind without a row here would get an empty name and
// could not be read back from a profile.
constexpr NamedStep kSteps[] = { { StepKind::StillContact, "still-contact" }, { StepKind::StillHover, "still-hover" },
    { StepKind::Line, "line" }, { StepKind::HoverRange, "hover-range" }, { StepKind::Weight, "weight" },
    { StepKind::SteadyStroke, "steady-stroke" }, { StepKind::Targets, "targets" }, { StepKind::Eraser, "eraser" } };

} // namespace

std::string_view StepName(StepKind kind)
{
    for (const NamedStep& s : kSteps) {
        if (s.kind == kind)
            return s.name;
    }
    return "";
}

std::optional<StepKind> StepFromName(std::string_view name)
{
    for (const NamedStep& s : kSteps) {
        if (s.name == name)
            return s.kind;
    }
    return std::nullopt;
}

bool MeasureSetup::LeavesOut(const std::string& name) const
{
    return std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end();
}

// Whole names are compared where a prefix would catch too much: "pressure-curve" is a count, while
// "pressure-curve-log-r2" must get past that test to reach the "-r2" suffix. Whatever matches
// nothing is a percentage.
std::string MeasurementUnit(const std::string& name)
{
    if (name.starts_with("jitter-") || name == "linearity" || name == "accuracy")
        return "mm";
    if (name == "backwards" || name == "duplicates" || name == "ghosts" || name == "pressure-curve" || name == "eraser")
        return "count";
    if (name.starts_with("report-rate"))
        return "Hz";
    if (name == "hover-range")
        return "s";
    if (name == "activation-force")
        return "g";
    if (name.ends_with("-r2"))
        return "r2";
    return "%";
}

MeasureLimit DefaultLimit(const std::string& name, const MeasureSetup& setup)
{
    // Published pen-validation pass lines; the marginal bands flag the last tenth before a limit.
    if (name == "jitter-contact")
        return { std::nullopt, 0.36, 0.036 };
    if (name == "jitter-hover")
        return { std::nullopt, 0.6, 0.06 };
    if (name == "linearity")
        return { std::nullopt, 0.45, 0.045 };
    // An upper limit of 0 means a single occurrence fails; there is no room for a marginal band.
    if (name == "backwards" || name == "duplicates" || name == "ghosts" || name == "pressure-curve")
        return { std::nullopt, 0.0, std::nullopt };
    if (name == "accuracy")
        return { std::nullopt, 0.6, 0.06 };
    if (name == "eraser")
        return { 1.0, std::nullopt, std::nullopt };
    if (name == "report-rate-hover" || name == "report-rate-contact")
        return { 133.0, std::nullopt, std::nullopt };
    if (name == "hover-range")
        return { 1.0, std::nullopt, std::nullopt };
    // Follows the profile's activation weight, so changing that weight moves the limit without an
    // entry in limits.
    if (name == "activation-force")
        return { std::nullopt, setup.activationG, std::nullopt };
    // Both curve fits are named as measurements, but logCurve decides which one must reach 0.9.
    // The other has no default limit, so a finite value passes unless the profile sets a limit for
    // it.
    if (name == "pressure-curve-log-r2")
        return setup.logCurve ? MeasureLimit { 0.9, std::nullopt, std::nullopt } : MeasureLimit {};
    if (name == "pressure-curve-linear-r2")
        return setup.logCurve ? MeasureLimit {} : MeasureLimit { 0.9, std::nullopt, std::nullopt };
    if (name == "pressure-steady")
        return { std::nullopt, 5.0, 0.5 };
    return {};
}

Measurement MeasureSetup::Make(const std::string& name, double value) const
{
    MeasureLimit limit = DefaultLimit(name, *this);
    // Merged field by field, so a profile may state just one part. An upper of 0.3 for
    // "jitter-contact" keeps the default band of 0.036, and values above 0.264 become marginal. An
    // unset field keeps the default, so an override can replace a default limit but not remove it.
    if (auto it = limits.find(name); it != limits.end()) {
        if (it->second.lower)
            limit.lower = it->second.lower;
        if (it->second.upper)
            limit.upper = it->second.upper;
        if (it->second.marginal)
            limit.marginal = it->second.marginal;
    }
    return Measurement { name, value, MeasurementUnit(name), limit.lower, limit.upper, limit.marginal.value_or(0) };
}

std::string StepInstruction(const MeasureStep& step, const MeasureSetup& setup)
{
    auto grams = [](double g) {
        std::string s = std::to_string(static_cast<int>(g));
        return s + " g";
    };
    switch (step.kind) {
    case StepKind::StillContact:
        return "Stand the pen in its holder, tip down, and let go";
    case StepKind::StillHover:
        return "Hold the pen still about 5 mm above the surface";
    case StepKind::Line:
        return "Draw along the ruler from left to right";
    case StepKind::HoverRange:
        return "Lay the pen on the " + std::to_string(static_cast<int>(setup.spacerMm)) + " mm spacer";
    case StepKind::Weight:
        return "Lift the pen away, then stand it in its holder with the " + grams(step.weightG) + " weight on it";
    case StepKind::SteadyStroke:
        return "Draw a stroke with the weight on the pen";
    case StepKind::Targets:
        return "Tap the target";
    case StepKind::Eraser:
        return "Turn the pen over and touch the surface with the eraser";
    }
    // The switch has no default case, which lets a compiler that checks enum switches point out a
    // kind added later.
    return "";
}

std::vector<std::string> StepMeasurements(const MeasureStep& step, const MeasureSetup& setup, bool lastWeight)
{
    std::vector<std::string> names;
    switch (step.kind) {
    case StepKind::StillContact:
        names = { "jitter-contact" };
        break;
    case StepKind::StillHover:
        names = { "jitter-hover" };
        break;
    case StepKind::Line:
        names = { "linearity", "backwards", "duplicates" };
        break;
    case StepKind::HoverRange:
        names = { "hover-range" };
        break;
    case StepKind::Weight:
        // The figures of the whole weight set are listed once, at its last weight; earlier weight
        // steps return an empty list.
        if (lastWeight)
            names = { "activation-force", "pressure-curve", "pressure-curve-log-r2", "pressure-curve-linear-r2" };
        break;
    case StepKind::SteadyStroke:
        names = { "pressure-steady" };
        break;
    case StepKind::Targets:
        names = { "accuracy" };
        break;
    case StepKind::Eraser:
        names = { "eraser" };
        break;
    }
    std::erase_if(names, [&](const std::string& n) { return setup.LeavesOut(n); });
    return names;
}

std::vector<std::string> SetupMeasurements(const MeasureSetup& setup)
{
    std::vector<std::string> names;
    // Starts at an index no step has, so a setup without weights matches none. With the default
    // steps the weights sit at 4 to 8 and this ends at 8.
    std::size_t lastWeight = setup.steps.size();
    for (std::size_t i = 0; i < setup.steps.size(); ++i) {
        if (setup.steps[i].kind == StepKind::Weight)
            lastWeight = i;
    }
    for (std::size_t i = 0; i < setup.steps.size(); ++i) {
        for (std::string& n : StepMeasurements(setup.steps[i], setup, i == lastWeight)) {
            // A kind that occurs twice in the steps still lists its names once, at the place of
            // the first.
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(std::move(n));
        }
    }
    for (const char* n : { "report-rate-hover", "report-rate-contact", "ghosts" }) {
        if (!setup.LeavesOut(n))
            names.push_back(n);
    }
    return names;
}

MeasureSetup ProposeFrom(const MeasureSetup& setup, const std::vector<Measurement>& golden)
{
    MeasureSetup out = setup;
    // Figures from an earlier golden unit must not linger beside the new ones; the limits, in
    // contrast, are kept as the starting point.
    out.golden.clear();
    for (const Measurement& m : golden) {
        if (!std::isfinite(m.value) || setup.LeavesOut(m.name) || m.name == "pressure-reached")
            continue;
        out.golden[m.name] = m.value;
        // Two views of the limits are needed: "now" has the defaults merged in and decides whether
        // a change would tighten, while "proposed" starts from the profile's own overrides, so
        // untouched defaults are not written into it.
        const Measurement now = setup.Make(m.name, m.value);
        MeasureLimit proposed = setup.limits.count(m.name) ? setup.limits.at(m.name) : MeasureLimit {};
        // A "jitter-contact" of 0.05 mm gives 0.15, below 0.36, and is taken; 0.2 would give 0.6,
        // so the old limit stays. Limits of 0 are passed over, and the floor of 0.001 keeps a
        // golden figure of 0 from demanding exactly 0 of later units.
        if (now.upper && *now.upper > 0 && m.value >= 0 && m.value * 3 < *now.upper)
            proposed.upper = std::max(m.value * 3, 1e-3);
        // A report rate of 200 Hz raises the limit from 133 to 180; at 140 Hz nine tenths is 126,
        // which would loosen it, so 133 stays.
        if (now.lower && *now.lower > 0 && m.value * 0.9 > *now.lower)
            proposed.lower = m.value * 0.9;
        // An entry with nothing set would change no limit, so none is stored.
        if (proposed.lower || proposed.upper || proposed.marginal)
            out.limits[m.name] = proposed;
    }
    return out;
}

std::vector<MeasureStep> DefaultSteps()
{
    std::vector<MeasureStep> steps = { { StepKind::StillContact, 0 }, { StepKind::StillHover, 0 },
        { StepKind::Line, 0 }, { StepKind::HoverRange, 0 } };
    for (double g : { 20.0, 50.0, 100.0, 150.0, 250.0 })
        steps.push_back({ StepKind::Weight, g });
    steps.push_back({ StepKind::SteadyStroke, 0 });
    return steps;
}

} // namespace tavik
