// The measuring steps over the simulated operator's units: a good unit passes every
// measurement, and each of the simulated pen's faults fails the one measurement it should.

#include "tests/qc/RecordTestSupport.h"

#include "link/platform/sim/SimDescriptors.h"
#include "link/platform/sim/SimPenTablet.h"
#include "link/platform/sim/SimTablet.h"
#include "link/recording/HidRecordingWriter.h"
#include "qc/ProfileFile.h"
#include "qc/RecordStore.h"
#include "qctool/QcToolCommands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tavik {
namespace {

using test::TempDir;

// Holds good.hid, whose header lines RecordUnit reuses for the units it makes.
const std::string kData = std::string(TAVIK_TEST_DATA) + "/qc/";
// The default for Check; the pen display test passes a profile of its own.
const std::string kProfile = std::string(TAVIK_SOURCE_DIR) + "/samples/measured.json";

// A recording of the simulated unit with these faults, one report every 1/rate s: the header
// (identity strings, descriptor) of a recorded unit, then the tablet's whole script.
std::string RecordUnit(const TempDir& dir, const std::string& name, const std::string& faults)
{
    SimTabletConfig config;
    std::string error;
    // The comma is added only when there are faults: "ghosts=2" becomes "guided,ghosts=2", and an
    // empty string leaves plain "guided".
    EXPECT_TRUE(ParseSimFaults("guided" + (faults.empty() ? "" : "," + faults), config.faults, error)) << error;
    const SimTablet tablet(config);
    std::ifstream in(kData + "good.hid");
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        // Lines starting with "E:" are the recorded reports. They are dropped so the simulated
        // ones can take their place under the same header.
        if (!line.starts_with("E:"))
            out << line << "\n";
    }
    // Microseconds between reports, by whole-number division; at 200 reports a second it would be
    // 5,000.
    const std::int64_t period = 1'000'000 / tablet.Config().reportsPerSecond;
    std::int64_t t = 0;
    for (SimReport r : tablet.Script()) {
        // Brings each report to the configured length, filling with zeros or cutting; r is a copy,
        // so the script itself is not changed.
        r.resize(tablet.Config().inputReportLength);
        out << FormatHidRecordingReport(t, r);
        t += period;
    }
    const std::string path = dir / (name + ".hid");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller opens the path.
    std::ofstream(path) << out.str();
    return path;
}

// The same of the standards-based pen, read through its report descriptor, tapping the
// targets of a pen display and turning over to its eraser.
std::string RecordPenDisplay(const TempDir& dir, const std::string& name, const std::string& faults)
{
    SimPenTabletConfig config;
    std::string error;
    // Adds 16 targets to the guided script, which the accuracy measurement depends on.
    EXPECT_TRUE(ParseSimFaults("guided,targets=16" + (faults.empty() ? "" : "," + faults), config.faults, error))
        << error;
    const SimPenTablet tablet(config);
    // No recorded file is used here: the header is built from the simulator's own descriptor, name
    // and ids.
    HidRecordingDevice device;
    device.descriptor = SimStandardPenDescriptor();
    device.name = kSimPenTabletName;
    device.physicalPath = "usb-tavik-sim-3/input0";
    device.bus = 3;
    device.vendorId = kSimPenVendorId;
    device.productId = kSimPenProductId;
    // Marks these fields as present, since the struct also allows recordings that lack them.
    device.hasDescriptor = device.hasName = device.hasIds = true;
    std::ostringstream out;
    out << FormatHidRecordingHeader(device, {});
    const std::int64_t period = 1'000'000 / tablet.Config().reportsPerSecond;
    std::int64_t t = 0;
    for (const SimReport& r : tablet.Script()) {
        out << FormatHidRecordingReport(t, r);
        t += period;
    }
    const std::string path = dir / (name + ".hid");
    std::ofstream(path) << out.str();
    return path;
}

// Runs the check command inside the test process and returns its report as JSON. The exit code is
// not looked at; callers judge by the verdict and the failed list.
nlohmann::json Check(
    const std::string& recording, const std::vector<std::string>& extra = {}, const std::string& profile = kProfile)
{
    std::vector<std::string> args = { "check", "--profile", profile, recording };
    // Extra options follow the recording on the command line.
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    RunQcTool(args, out, err);
    // The false turns exceptions off: output that is not JSON gives a discarded value, so the
    // failure below can show what the tool printed.
    auto j = nlohmann::json::parse(out.str(), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << out.str() << err.str();
    return j;
}

// A set, so order does not matter and a comparison with the one expected name also catches any
// additional failure.
std::set<std::string> FailedOf(const nlohmann::json& j)
{
    std::set<std::string> failed;
    for (const auto& f : j["failed"])
        failed.insert(f.get<std::string>());
    return failed;
}

// Runs one faultless recording through the whole path: simulator, recording file, check command,
// JSON report and record store.
TEST(MeasuredUnit, AGoodUnitPassesEveryMeasurementAndItsFiguresAreStored)
{
    TempDir dir;
    const std::string records = dir / "line.sqlite";
    const auto j = Check(RecordUnit(dir, "good", ""), { "--records", records, "--station", "sim" });
    EXPECT_EQ(j["verdict"], "pass") << j.dump(1);
    // Indexed by name, so the checks do not depend on the order of the report.
    std::map<std::string, nlohmann::json> byName;
    for (const auto& m : j["measurements"])
        byName[m["name"]] = m;
    for (const char* name : { "jitter-contact", "jitter-hover", "linearity", "backwards", "duplicates", "hover-range",
             "activation-force", "pressure-curve", "pressure-curve-log-r2", "pressure-curve-linear-r2",
             "pressure-steady", "report-rate-hover", "report-rate-contact", "ghosts", "pressure-reached" }) {
        // Looking up a missing name with [] would add an empty entry, so presence is asserted
        // first.
        ASSERT_TRUE(byName.count(name)) << name << " missing from " << j["measurements"].dump();
        EXPECT_NE(byName[name]["result"], "fail") << byName[name].dump();
    }
    // This is exactly the upper limit, which the learned profile below keeps at 20, so a value on
    // the limit still passes.
    EXPECT_EQ(byName["activation-force"]["value"], 20.0);
    EXPECT_EQ(byName["activation-force"]["unit"], "g");
    EXPECT_LT(byName["jitter-contact"]["value"].get<double>(), 0.1);
    EXPECT_GT(byName["pressure-curve-log-r2"]["value"].get<double>(), 0.99);

    std::string error;
    // Reopens the file the command wrote, so the figures are read from disk and not from memory.
    auto store = RecordStore::Open(records, error);
    ASSERT_TRUE(store) << error;
    std::vector<UnitRecord> stored;
    ASSERT_TRUE(store->List(stored, 0, error)) << error;
    ASSERT_EQ(stored.size(), 1u);
    // As many measurements are stored as were reported, so none is lost on the way.
    EXPECT_EQ(stored[0].measurements.size(), j["measurements"].size());
}

// Learned from a golden unit: its figures kept and the limits drawn in towards them, never
// past the published ones; the golden unit passes its own profile.
TEST(MeasuredUnit, AProfileLearnedFromAGoldenUnitKeepsItsFiguresAndTightensTheLimits)
{
    TempDir dir;
    const std::string golden = RecordUnit(dir, "golden", "");
    std::ostringstream out, err;
    // The learned profile is printed to out, and is used twice: parsed below, then written to a
    // file for the check command.
    ASSERT_EQ(RunQcTool({ "learn", "--profile", kProfile, golden }, out, err), kQcPass) << err.str();
    QcProfile learned;
    std::string error;
    ASSERT_TRUE(ProfileFromJson(out.str(), learned, error)) << error;
    const MeasureSetup& m = learned.measure;
    ASSERT_TRUE(m.Enabled());
    EXPECT_EQ(m.steps.size(), 10u);
    // at() throws on a missing name, so its presence is asserted first.
    ASSERT_TRUE(m.golden.count("jitter-contact")) << out.str();
    // Make joins a value with the limits the profile sets for that name; further down it is called
    // with 0 because just the limits matter.
    const Measurement jitter = m.Make("jitter-contact", m.golden.at("jitter-contact"));
    // An upper limit becomes three times the golden figure, as long as that is tighter than the
    // one it started from.
    EXPECT_NEAR(*jitter.upper, 3 * jitter.value, 1e-9);
    EXPECT_LT(*jitter.upper, 0.36);
    // For a lower limit, tightening means moving it up.
    EXPECT_GT(*m.Make("report-rate-hover", 0).lower, 133.0);
    EXPECT_EQ(*m.Make("activation-force", 0).upper, 20.0); // 3 x 20 g would be looser
    // A limit of 0 has no room to be drawn in.
    EXPECT_EQ(*m.Make("backwards", 0).upper, 0.0);

    const std::string profile = dir / "learned.json";
    std::ofstream(profile) << out.str();
    std::ostringstream checked, ignored;
    EXPECT_EQ(RunQcTool({ "check", "--profile", profile, golden }, checked, ignored), kQcPass) << checked.str();
}

// One fault per recording, so a failure can be traced to its cause and a fault that also upsets
// another measurement is noticed.
TEST(MeasuredUnit, EachFaultOfThePenFailsExactlyItsMeasurement)
{
    TempDir dir;
    const struct {
        // Each value pushes a figure past its limit: an activation force of 30 g, for instance,
        // against the 20 g allowed.
        const char* faults;
        const char* measurement;
    } cases[] = {
        { "noise-mm=0.3", "jitter-contact" },
        { "bow-mm=1", "linearity" },
        { "backwards=2", "backwards" },
        { "duplicates=2", "duplicates" },
        { "hover-mm=4.5", "hover-range" },
        { "activation-g=30", "activation-force" },
        { "curve=linear", "pressure-curve-log-r2" },
        { "ghosts=2", "ghosts" },
    };
    for (const auto& c : cases) {
        // The measurement's name also names the recording, which keeps the files in the shared
        // folder apart.
        const auto j = Check(RecordUnit(dir, c.measurement, c.faults));
        EXPECT_EQ(j["verdict"], "fail") << c.faults;
        // The failed list must hold this name and nothing else; a second failure breaks the test
        // as surely as a missing one.
        EXPECT_EQ(FailedOf(j), std::set<std::string> { c.measurement }) << c.faults << ": " << j["failed"].dump();
    }
}

// Here the reports are understood through the report descriptor in the recording's header, and the
// profile adds two measurements: accuracy on the targets and the eraser.
TEST(MeasuredUnit, APenDisplayIsMeasuredThroughItsDescriptorWithTargetsAndEraser)
{
    TempDir dir;
    const std::string profile = std::string(TAVIK_SOURCE_DIR) + "/samples/measured-display.json";
    // The empty list stands for no extra options; it is needed to reach the profile argument.
    const auto good = Check(RecordPenDisplay(dir, "good", ""), {}, profile);
    EXPECT_EQ(good["verdict"], "pass") << good.dump(1);
    std::map<std::string, nlohmann::json> byName;
    for (const auto& m : good["measurements"])
        byName[m["name"]] = m;
    ASSERT_TRUE(byName.count("accuracy") && byName.count("eraser")) << good["measurements"].dump();
    // A good pen is not expected to hit its targets perfectly: anything from 0.08 to 0.12 is
    // accepted.
    EXPECT_NEAR(byName["accuracy"]["value"].get<double>(), 0.1, 0.02);
    EXPECT_EQ(byName["eraser"]["value"], 1.0);
    // The steps of an ordinary tablet are measured for the display as well.
    EXPECT_EQ(byName.count("jitter-contact"), 1u);

    const struct {
        const char* faults;
        // Two faults share "eraser": a pen end that does nothing and one that does not report
        // being turned over.
        const char* measurement;
    } cases[] = {
        { "tap-mm=1", "accuracy" },
        { "eraser=dead", "eraser" },
        { "eraser=no-invert", "eraser" },
    };
    for (const auto& c : cases) {
        // Both eraser cases write the same file name, which works because each recording is
        // checked before the next replaces it.
        const auto j = Check(RecordPenDisplay(dir, c.measurement, c.faults), {}, profile);
        EXPECT_EQ(j["verdict"], "fail") << c.faults;
        EXPECT_EQ(FailedOf(j), std::set<std::string> { c.measurement }) << c.faults << ": " << j["failed"].dump();
    }
}

} // namespace
} // namespace tavik
