// Measurements against their limits, the figures taken from the pen's path, the guided
// steps' detectors over synthetic streams, and the measuring part of a profile file.

#include "tests/qc/QcClip.h"

#include "qc/GuidedProcedure.h"
#include "qc/ProfileFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavik {
namespace {

// Limits are inclusive: 133.0 against a lower limit of 133.0 passes, and so does 0 against an
// upper limit of 0. NAN compares false with everything, so its row pins down that an unusable
// value fails instead of slipping through.
TEST(Measurement, ValuesJustInsideAndOutsideEachLimit)
{
    const struct {
        double value;
        std::optional<double> lower, upper;
        // Width of the band on the good side of a limit. With an upper limit of 0.36 and a band of
        // 0.036, marginal starts at 0.324, so 0.33 is marginal and 0.30 passes. Above a lower
        // limit of 133 with a band of 5 it reaches up to 138, so 135 is marginal. Zero means no
        // band.
        double marginal;
        MeasurementResult want;
    } cases[] = {
        { 0.35, std::nullopt, 0.36, 0, MeasurementResult::Pass },
        { 0.37, std::nullopt, 0.36, 0, MeasurementResult::Fail },
        { 0.33, std::nullopt, 0.36, 0.036, MeasurementResult::Marginal },
        { 0.30, std::nullopt, 0.36, 0.036, MeasurementResult::Pass },
        { 133.0, 133.0, std::nullopt, 0, MeasurementResult::Pass },
        { 132.9, 133.0, std::nullopt, 0, MeasurementResult::Fail },
        { 135.0, 133.0, std::nullopt, 5, MeasurementResult::Marginal },
        { 0, std::nullopt, 0.0, 0, MeasurementResult::Pass },
        { 1, std::nullopt, 0.0, 0, MeasurementResult::Fail },
        { NAN, std::nullopt, 1.0, 0, MeasurementResult::Fail },
    };
    for (const auto& c : cases) {
        const Measurement m { "x", c.value, "mm", c.lower, c.upper, c.marginal };
        EXPECT_EQ(m.Result(), c.want) << c.value;
    }
    EXPECT_EQ(MeasurementText({ "jitter-contact", 0.2104, "mm", std::nullopt, 0.36, 0 }), "0.21 mm (limit ≤ 0.36)");
}

// Builds n samples evenly spaced over 100 mm of x, with y following half a sine wave that peaks at
// bowMm in the middle. n must not be 1, because the position would then be 0 divided by 0.
std::vector<PenSample> Line(int n, double bowMm)
{
    std::vector<PenSample> s;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        PenSample p;
        p.xMm = 100 * t;
        p.yMm = bowMm * std::sin(3.14159265358979 * t);
        // Raw counts rise by one per sample, as xMm does, so neighbours differ and any swap or
        // repeat made by a test stands out.
        p.rawX = i;
        s.push_back(p);
    }
    return s;
}

TEST(PenMotion, FiguresOfAStrokeAndOfAStillPen)
{
    // An odd number of points puts sample 50 exactly at t = 0.5, where the sine peaks, so the full
    // 0.5 mm of bow is present in the data.
    EXPECT_NEAR(LinearityMm(Line(101, 0.5)), 0.5, 1e-6);
    EXPECT_NEAR(LinearityMm(Line(101, 0)), 0.0, 1e-9);
    std::vector<PenSample> stroke = Line(50, 0);
    EXPECT_EQ(BackwardSteps(stroke), 0);
    // The order becomes 19, 21, 20, 22: a single step goes backwards.
    std::swap(stroke[20], stroke[21]);
    EXPECT_EQ(BackwardSteps(stroke), 1);
    // Puts a copy of sample 30 directly before the original, which makes one pair of equal
    // neighbours.
    stroke.insert(stroke.begin() + 30, stroke[30]);
    EXPECT_EQ(DuplicateSamples(stroke), 1);

    std::vector<PenSample> still(4);
    still[0].xMm = 0.3; // mean (0, 0) after the others' offsets
    still[1].xMm = -0.3;
    still[2].yMm = 0.2;
    still[3].yMm = -0.2;
    // Jitter is the largest distance from the mean position: 0.3 here, not the average distance of
    // 0.25 nor the full spread of 0.6.
    EXPECT_NEAR(JitterMm(still), 0.3, 1e-9);

    // A perfect line, a perfect log curve, and too few points to say.
    EXPECT_NEAR(FitR2({ 1, 2, 3 }, { 2, 4, 6 }), 1.0, 1e-12);
    // The second list holds the natural logarithms of 20, 50 and 100, slightly rounded, hence the
    // wider tolerance.
    EXPECT_NEAR(FitR2({ std::log(20.0), std::log(50.0), std::log(100.0) }, { 3.0, 3.916, 4.605 }), 1.0, 1e-4);
    // A line passes through any two points exactly, so a fit over two would prove nothing and is
    // reported as 0.
    EXPECT_EQ(FitR2({ 1, 2 }, { 1, 2 }), 0.0);
}

// A 100 x 100 mm tablet of 10000 counts a side: 0.01 mm a count, pressure 0..1000.
GuidedProcedure Procedure(std::vector<MeasureStep> steps)
{
    MeasureSetup setup;
    setup.widthMm = 100;
    setup.heightMm = 100;
    setup.steps = std::move(steps);
    GuidedProcedure p(setup);
    // Counts turn into millimetres only through this scale, so it is set before any event is fed.
    p.SetScale(10000, 10000, 1000);
    return p;
}

// The procedure keeps its state between calls, so a test can play a recording in parts. The clip
// is left as it was: playing it again repeats its events unless they are cleared first.
void Play(GuidedProcedure& p, const test::QcClip& clip)
{
    for (const auto& [event, stamp] : clip.events)
        p.Feed(event, stamp);
}

TEST(GuidedProcedure, AStillWindowIsFoundOnceThePenStopsMoving)
{
    GuidedProcedure p = Procedure({ { StepKind::StillContact, 0 } });
    test::QcClip clip;
    clip.Pen(PenDown, 1000, 1000, 300);
    for (int i = 0; i < 200; ++i) // 1 s of moving: no still window
        clip.Pen(PenMove, 1000 + i * 10, 1000, 300);
    Play(p, clip);
    EXPECT_FALSE(p.Done());
    test::QcClip still;
    // The second clip takes over the first one's clock, so the stamps carry on across the two.
    still.t = clip.t;
    // i % 3 - 1 runs through -1, 0 and 1, giving x values of 5997, 6000 and 6003. At 5 ms a
    // sample, 401 samples span 400 intervals, which is 2 s.
    for (int i = 0; i < 401; ++i) // 2 s within ±3 counts (0.03 mm)
        still.Pen(PenMove, 6000 + (i % 3 - 1) * 3, 1000, 300);
    Play(p, still);
    ASSERT_TRUE(p.Done());
    ASSERT_EQ(p.Measurements().size(), 1u);
    EXPECT_EQ(p.Measurements()[0].name, "jitter-contact");
    EXPECT_NEAR(p.Measurements()[0].value, 0.03, 0.001);
}

TEST(GuidedProcedure, MillimetresComeFromTheProfileOrElseTheUnitsDescriptor)
{
    const struct {
        const char* unit;
        double profileMm; // the profile's stated size (square), 0 none
        double descriptorMm; // what the unit's descriptor gives, 0 no physical range
        std::optional<double> jitterMm; // of a pen held still within ±3 of 10000 counts
    } cases[] = {
        { "vendor tablet, size from the profile", 100, 0, 0.03 },
        { "descriptor with a physical range", 0, 200, 0.06 },
        { "the profile's size wins over the descriptor's", 100, 200, 0.03 },
        { "descriptor without one, no size stated: not measured", 0, 0, std::nullopt },
    };
    for (const auto& c : cases) {
        MeasureSetup setup;
        setup.widthMm = setup.heightMm = c.profileMm;
        setup.steps = { { StepKind::StillContact, 0 } };
        GuidedProcedure p(setup);
        // Three counts of jitter show which size was used: 100 mm over 10000 counts gives 0.03 mm,
        // 200 mm gives 0.06 mm.
        p.SetScale(10000, 10000, 1000, c.descriptorMm, c.descriptorMm);
        EXPECT_EQ(p.Scaled(), c.jitterMm.has_value()) << c.unit;
        test::QcClip clip;
        clip.Pen(PenDown, 5000, 5000, 300);
        for (int i = 0; i < 401; ++i)
            clip.Pen(PenMove, 5000 + (i % 3 - 1) * 3, 5000, 300);
        Play(p, clip);
        const Measurement* jitter = FindMeasurement(p.Measurements(), "jitter-contact");
        // Without any size the measurement must be missing altogether; a value of 0 would read as
        // a perfect pen.
        ASSERT_EQ(jitter != nullptr, c.jitterMm.has_value()) << c.unit;
        if (jitter) {
            EXPECT_NEAR(jitter->value, *c.jitterMm, 0.001) << c.unit;
        }
    }
}

TEST(GuidedProcedure, WeightsAreTakenAtTheirPlateausAndAStepCanBeRedone)
{
    GuidedProcedure p = Procedure({ { StepKind::Weight, 20 }, { StepKind::Weight, 50 }, { StepKind::Weight, 100 } });
    test::QcClip clip;
    // Only appends to the clip; the procedure sees nothing until Play. Pressure alternates between
    // the given value and one above it, so a plateau averages half a count higher.
    auto weight = [&](int pressure) {
        clip.Pen(Leave, 0, 0); // taken away, then stood in the holder
        clip.Hovers(5000, 5000, 2);
        clip.Pen(PenDown, 5000, 5000, static_cast<std::uint16_t>(pressure));
        for (int i = 0; i < 220; ++i)
            clip.Pen(PenMove, 5000, 5000, static_cast<std::uint16_t>(pressure + (i % 2)));
    };
    weight(300);
    weight(500);
    ASSERT_EQ(p.StepIndex(), 0u);
    Play(p, clip);
    ASSERT_EQ(p.Plateaus().size(), 2u);
    // 500 and 501 in turn average 500.5 of 1000, which is 50.05 %.
    EXPECT_NEAR(p.Plateaus()[1].pressurePct, 50.05, 0.1);
    // The 50 g plateau was wrong: taken again.
    p.Redo();
    // Two weights were done, so the index stood at 2. Redo steps back to 1 and drops that step's
    // plateau, keeping the first.
    EXPECT_EQ(p.StepIndex(), 1u);
    ASSERT_EQ(p.Plateaus().size(), 1u);
    // Without this the 300 and 500 plateaus would be played again and taken for the steps still
    // open.
    clip.events.clear();
    weight(450);
    weight(400); // lighter weight, lower pressure: the curve falls once
    Play(p, clip);
    ASSERT_TRUE(p.Done());
    const Measurement* falls = FindMeasurement(p.Measurements(), "pressure-curve");
    ASSERT_TRUE(falls);
    // The plateaus are now about 300, 450 and 400: one rise, then one fall.
    EXPECT_EQ(falls->value, 1);
    EXPECT_EQ(falls->Result(), MeasurementResult::Fail);
    const Measurement* activation = FindMeasurement(p.Measurements(), "activation-force");
    ASSERT_TRUE(activation);
    // The 20 g step already gave a plateau, so the lightest weight is the activation force.
    EXPECT_EQ(activation->value, 20);
}

TEST(GuidedProcedure, TheEraserMustReportInvertInHoverThenEraserInContact)
{
    const struct {
        const char* pen;
        std::uint16_t hoverButtons; // while the turned-over pen nears the surface
        std::uint16_t touchButtons; // ... and touches it
        double want;
    } cases[] = {
        { "good", kPenInvertBit, kPenInvertBit | kPenEraserBit, 1 },
        { "no invert before the eraser", 0, kPenEraserBit, 0 },
        { "eraser end reports as the tip", 0, kPenTipBit, 0 },
        { "invert, then the tip", kPenInvertBit, kPenTipBit, 0 },
    };
    for (const auto& c : cases) {
        GuidedProcedure p = Procedure({ { StepKind::Eraser, 0 } });
        test::QcClip clip;
        // The tip still down from the step before is not the eraser's touch.
        clip.Pen(PenMove, 5000, 5000, 300).Pen(PenUp, 5000, 5000).Pen(Leave, 0, 0);
        clip.Hovers(5000, 5000, 20, c.hoverButtons);
        // The eraser's contact arrives as Hover events carrying the eraser bit; a pen touching
        // with its tip sends PenDown first and PenMove after it.
        const bool tip = (c.touchButtons & kPenTipBit) != 0;
        for (int i = 0; i < 20; ++i)
            clip.Pen(tip ? (i == 0 ? PenDown : PenMove) : Hover, 5000, 5000, 400, c.touchButtons);
        Play(p, clip);
        // A wrong pen finishes the step too, with the value 0, so the operator is not left waiting
        // for a correct sequence.
        ASSERT_TRUE(p.Done()) << c.pen;
        const Measurement* eraser = FindMeasurement(p.Measurements(), "eraser");
        ASSERT_TRUE(eraser) << c.pen;
        EXPECT_EQ(eraser->value, c.want) << c.pen;
        EXPECT_EQ(eraser->Result(), c.want == 1 ? MeasurementResult::Pass : MeasurementResult::Fail) << c.pen;
    }
}

TEST(GuidedProcedure, AccuracyIsTheErrorThatTheRequiredShareOfTapsStaysWithin)
{
    const std::vector<TargetPoint> grid = TargetGrid(100, 100, 16);
    ASSERT_EQ(grid.size(), 16u);
    // The outer targets sit 3.5 mm in from each edge. A width of 6 mm is less than the two insets
    // together, 7 mm, so that grid is empty.
    EXPECT_EQ(grid.front(), (TargetPoint { 3.5, 3.5 }));
    EXPECT_EQ(grid.back(), (TargetPoint { 96.5, 96.5 }));
    EXPECT_EQ(TargetGrid(100, 60, 1), (std::vector<TargetPoint> { { 50, 30 } }));
    EXPECT_TRUE(TargetGrid(6, 100, 16).empty()); // no room inside the insets

    // Every tap 0.5 mm off (50 counts on x), and `far` of them 2 mm off.
    const struct {
        int far;
        // With 2 far taps, 14 of 16 lie within 0.5 mm and that is enough. With 3 only 13 do, so
        // the figure jumps to the far taps' 2.0 mm.
        double want;
    } cases[] = { { 0, 0.5 }, { 2, 0.5 }, { 3, 2.0 } };
    for (const auto& c : cases) {
        GuidedProcedure p = Procedure({ { StepKind::Targets, 0 } });
        test::QcClip clip;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const int off = static_cast<int>(i) < c.far ? 200 : 50;
            const auto x = static_cast<std::int32_t>(std::lround(grid[i].xMm * 100)) + off;
            const auto y = static_cast<std::int32_t>(std::lround(grid[i].yMm * 100));
            // Each tap moves on by exactly one target, in the grid's order.
            EXPECT_EQ(p.TargetIndex(), i);
            clip.events.clear();
            // The slide of 30 counts during contact must not enter the error: counted in, it would
            // turn 0.5 mm into 0.8 mm.
            clip.Hovers(x, y, 3).Pen(PenDown, x, y, 300).Pen(PenMove, x + 30, y, 300).Pen(PenUp, x, y);
            Play(p, clip);
        }
        ASSERT_TRUE(p.Done()) << c.far;
        const Measurement* accuracy = FindMeasurement(p.Measurements(), "accuracy");
        ASSERT_TRUE(accuracy);
        EXPECT_NEAR(accuracy->value, c.want, 1e-9) << c.far;
        EXPECT_EQ(accuracy->Result(), c.far <= 2 ? MeasurementResult::Pass : MeasurementResult::Fail) << c.far;
    }

    // A profile that states its display's size keeps it over what the system says.
    MeasureSetup setup;
    setup.widthMm = setup.heightMm = 100;
    setup.screenWidthMm = 120;
    setup.screenHeightMm = 80;
    setup.steps = { { StepKind::Targets, 0 } };
    GuidedProcedure stated(setup);
    stated.SetScreen(300, 200);
    EXPECT_EQ(stated.ScreenWidthMm(), 120);
    // 120 - 3.5 and 80 - 3.5: the targets follow the stated size, although SetScreen came later
    // with 300 x 200.
    EXPECT_EQ(stated.Targets().back(), (TargetPoint { 116.5, 76.5 }));
}

TEST(ProfileFile, TheMeasuringStepsAndLimitsRoundTripAndMistakesAreNamed)
{
    QcProfile p;
    p.name = "m";
    p.measure.widthMm = 216;
    p.measure.heightMm = 135;
    p.measure.steps = DefaultSteps();
    p.measure.logCurve = true;
    // The order is lower limit, upper limit, marginal band.
    p.measure.limits["jitter-contact"] = { std::nullopt, 0.3, 0.02 };
    p.measure.leftOut = { "ghosts" };
    p.measure.steps.push_back({ StepKind::Targets, 0 });
    p.measure.steps.push_back({ StepKind::Eraser, 0 });
    p.measure.targets = 9;
    p.measure.targetsWithin = 8;
    p.measure.screenWidthMm = 344;
    p.measure.screenHeightMm = 194;
    QcProfile back;
    std::string error;
    ASSERT_TRUE(ProfileFromJson(ProfileToJson(p), back, error)) << error;
    // Compares the whole measuring part, so a field lost in writing or reading shows up here.
    EXPECT_EQ(back.measure, p.measure);
    EXPECT_EQ(back.measure.Make("jitter-contact", 0.1).upper, 0.3);
    EXPECT_EQ(back.measure.Make("jitter-hover", 0.1).upper, 0.6); // the default stays
    EXPECT_FALSE(FindMeasurement({ back.measure.Make("ghosts", 0) }, "jitter-contact"));

    // Left open after "measure": each case appends its own object and the closing brace.
    const std::string base = R"({"identity": {"vendorId": "any", "productId": "any", "productName": "any",
        "firmware": "any", "maxX": "any", "maxY": "any", "maxPressure": "any"}, "keys": [], "wheel": false,
        "barrel": [], "measure": )";
    const struct {
        const char* measure;
        const char* message;
    } bad[] = {
        { R"({"sizeMm": [216], "steps": ["line"]})", "sizeMm" },
        { R"({"sizeMm": [216, 135], "steps": ["juggle"]})", "juggle" },
        { R"({"sizeMm": [216, 135], "limits": {"linearity": 0.4}})", "limits.linearity" },
        { R"({"sizeMm": [216, 135], "limits": {"linearity": {"upper": "0.4"}}})", "wrong type" },
        { R"({"sizeMm": [216, 135], "targets": 9, "targetsWithin": 10})", "targetsWithin" },
        { R"({"sizeMm": [216, 135], "screenMm": [344]})", "screenMm" },
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ProfileFromJson(base + c.measure + "}", back, error)) << c.measure;
        // The message must name the offending key or value, so that whoever edits the profile can
        // find it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    ASSERT_TRUE(ProfileFromJson(base + R"({"sizeMm": [216, 135]})" + "}", back, error)) << error;
    // Leaving out "steps" is no mistake: the default steps are filled in.
    EXPECT_EQ(back.measure.steps, DefaultSteps());
}

} // namespace
} // namespace tavik
