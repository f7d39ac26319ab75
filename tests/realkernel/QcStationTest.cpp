// The QC station on units that come over a real USB bus: a good unit and one with
// a dead key, recorded through the kernel by tavik and judged by tavik-qc against
// the profile learned from the golden unit.
#include "tests/realkernel/VendorTablet.h"
#include "tests/support/RunProgram.h"

namespace tavik::vmtest {
namespace {

class QcStationTest : public RealKernelTest { };

TEST_F(QcStationTest, GoodUnitPassesAndFaultyUnitFailsNamingTheItem)
{
    Scratch scratch;
    const auto learned = test::RunProgram({ Program("qctool/tavik-qc"), "learn", Data("qc/golden.hid") });
    ASSERT_EQ(learned.exitCode, 0) << learned.err;
    // The VM's CPU is emulated: its report intervals and rates say nothing about the
    // unit, so those limits are widened; everything else is judged as learned.
    std::string profile = learned.out;
    for (const auto& [from, to] : { std::pair { "\"gapFactor\": 3.0", "\"gapFactor\": 40.0" },
             std::pair { "\"rateFraction\": 0.9", "\"rateFraction\": 0.2" } }) {
        const auto at = profile.find(from);
        ASSERT_NE(at, std::string::npos) << from << "\n" << profile;
        profile.replace(at, std::string_view(from).size(), to);
    }
    std::ofstream(scratch / "model.json") << profile;
    // A unit whose third express key is dead, from the simulated tablet.
    const std::string faulty = scratch / "faulty.hid";
    const auto made = test::RunProgram(
        { Program("app/tavik"), "--simulate", "--sim-fault", "key-dead=3", "--record", faulty, "--seconds", "3" },
        test::ProgramOptions::ErrorsInOutput());
    ASSERT_EQ(made.exitCode, 0) << made.out;

    struct Case {
        std::string unit;
        int exitCode;
        const char* failed;
    };
    for (const Case& c :
        { Case { Data("qc/good.hid"), 0, "\"failed\":[]" }, Case { faulty, 1, "\"failed\":[\"keys\"]" } }) {
        SCOPED_TRACE(c.unit);
        const std::string recorded = scratch / "unit.hid";
        {
            Emulator tablet(VendorTabletArgs(c.unit));
            ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3)) << tablet.Log();
            const auto run = test::RunProgram({ Program("app/tavik"), "--record", recorded, "--seconds", "4" },
                test::ProgramOptions::ErrorsInOutput());
            ASSERT_EQ(run.exitCode, 0) << run.out;
        }
        ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 0));
        const auto check = test::RunProgram({ Program("qctool/tavik-qc"), "check", "--profile", scratch / "model.json",
            recorded, "--serial", "SIM0120-000001", "--records", scratch / "qc.sqlite" });
        EXPECT_EQ(check.exitCode, c.exitCode) << check.out << check.err;
        EXPECT_NE(check.out.find(c.failed), std::string::npos) << check.out;
    }
}

} // namespace
} // namespace tavik::vmtest
