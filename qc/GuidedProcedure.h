#pragma once
// The profile's measuring steps, worked through in order from the pen's reports: each step
// waits for what the operator is asked to do (a still pen, a stroke, a weight's plateau),
// takes its figures and moves on. The whole unit's figures (report rates, ghosts) are kept
// beside them.

#include "link/core/TabletEvent.h"
#include "link/pointer/TargetGrid.h"
#include "qc/MeasureSetup.h"
#include "qc/PenMotion.h"

#include <optional>
#include <string>
#include <vector>

namespace tavik {

// One weight's pressure once it settled.
struct Plateau {
    double weightG = 0;
    double pressurePct = 0;
    bool tip = false;
    friend bool operator==(const Plateau&, const Plateau&) = default;
};

class GuidedProcedure {
public:
    static constexpr double kStillRadiusMm = 2.0; // a pen that stays within this is held still
    static constexpr std::int64_t kStillUs = 2'000'000; // how long a still window lasts
    static constexpr std::int64_t kPlateauUs = 1'000'000; // how long a weight's pressure must hold
    static constexpr std::int64_t kStrokeUs = 1'000'000; // the shortest stroke measured
    static constexpr double kStrokeMm = 20; // ... and its shortest length
    static constexpr std::int64_t kHoverRangeUs = 1'000'000; // on the spacer, in range at least this long

    explicit GuidedProcedure(MeasureSetup setup);

    // Counts to millimetres and the pressure's full scale, from the unit's ranges.
    // `widthMm` × `heightMm`: the unit's active area as its descriptor gives it (0 unknown),
    // taken when the profile states none.
    void SetScale(
        std::int32_t maxX, std::int32_t maxY, std::int32_t maxPressure, double widthMm = 0, double heightMm = 0);
    bool Scaled() const { return mmPerX_ > 0 && mmPerY_ > 0 && maxPressure_ > 0; }
    // The size of the screen the unit is mapped to, for the accuracy targets, when the profile
    // does not state it; until then the active area's size stands for it.
    void SetScreen(double widthMm, double heightMm);
    double ScreenWidthMm() const { return screenWidthMm_; }
    double ScreenHeightMm() const { return screenHeightMm_; }
    // The accuracy step's targets on that screen, and the one to tap next.
    const std::vector<TargetPoint>& Targets() const { return targets_; }
    std::size_t TargetIndex() const { return state_.tapErrorsMm.size(); }
    bool AtStep(StepKind kind) const { return !Done() && setup_.steps[step_].kind == kind; }
    void Feed(const TabletEvent& event, std::int64_t stampUs);

    std::size_t StepIndex() const { return step_; }
    std::size_t StepCount() const { return setup_.steps.size(); }
    bool Done() const { return step_ >= setup_.steps.size(); }
    // The current step's instruction; empty once every step is done.
    std::string Instruction() const;
    // Takes the last finished step again (or starts the current one over when none is).
    void Redo();

    // The steps' figures, in the order taken; the latest of each name.
    const std::vector<Measurement>& Measurements() const { return measurements_; }
    const std::vector<Plateau>& Plateaus() const { return plateaus_; }
    // Moves between two reports with the tip down larger than the profile allows.
    int Jumps() const { return jumps_; }
    const MeasureSetup& Setup() const { return setup_; }

private:
    struct StepState {
        std::vector<PenSample> window; // still window, stroke or plateau being watched
        bool armed = false; // weight: the pen was taken away or set down since the step began
        bool sawPen = false;
        std::int64_t longestHoverUs = 0;
        std::vector<double> tapErrorsMm; // targets: each tap's distance from its target
        bool sawInvert = false; // eraser: the pen reported turned over before touching
    };

    void FeedStep(const PenSample& s, const TabletEvent& event);
    void FeedStill(const PenSample& s, PenPlace want);
    void FeedStroke(const PenSample& s, const TabletEvent& event);
    void FeedHoverRange(const PenSample& s);
    void FeedWeight(const PenSample& s);
    void FeedTap(const TabletEvent& event);
    void FeedEraser(const TabletEvent& event);
    void Record(const std::string& name, double value);
    void Complete();
    void FinishWeights();
    bool IsLastWeight(std::size_t index) const;

    MeasureSetup setup_;
    double mmPerX_ = 0, mmPerY_ = 0;
    std::int32_t maxX_ = 0, maxY_ = 0, maxPressure_ = 0;
    double screenWidthMm_ = 0, screenHeightMm_ = 0;
    std::vector<TargetPoint> targets_;
    std::size_t step_ = 0;
    StepState state_;
    std::vector<Measurement> measurements_;
    std::vector<std::string> taken_; // names the current step recorded
    std::vector<std::vector<std::string>> stepTaken_; // ... and each finished step
    std::vector<std::size_t> stepPlateaus_; // plateaus held after each finished step
    std::vector<Plateau> plateaus_;
    std::optional<PenSample> last_;
    std::optional<PenPlace> prevPlace_;
    bool refeed_ = false;
    int jumps_ = 0;
};

} // namespace tavik
