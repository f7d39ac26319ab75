// tavik --record without a window: a recording of the simulated tablet, and
// the refusal when there is no tablet.

#include "backend/HeadlessRecord.h"
#include "backend/HidBackend.h"
#include "link/platform/fake/FakeHidPlatform.h"
#include "link/recording/HidRecording.h"
#include "tests/backend/Diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavik {
namespace {

// The refusal comes before the successful run so that the path is still absent when its existence
// is checked; the second run then records to the same path.
TEST(HeadlessRecord, RecordsTheSimulatedTabletForItsSecondsAndRefusesWithoutATablet)
{
    const std::string path = (std::filesystem::path(testing::TempDir()) / "headless.hidrecord.txt").string();
    // TempDir may still hold the recording of an earlier run, and that file would fail the check
    // that a refused run creates none.
    std::filesystem::remove(path);

    test::Diagnostics none;
    EXPECT_EQ(RunHeadlessRecord(std::make_shared<FakeHidPlatform>(), { path, 1 }, none.File()), 1);
    EXPECT_EQ(none.Text(), "tavik: no tablet to record\n");
    EXPECT_FALSE(std::filesystem::exists(path));

    test::Diagnostics sim;
    EXPECT_EQ(RunHeadlessRecord(MakeHidBackend(true).platform, { path, 1 }, sim.File()), 0);
    EXPECT_NE(sim.Text().find("tavik: recorded "), std::string::npos) << sim.Text();
    std::ifstream in(path, std::ios::binary);
    HidRecording recording;
    HidRecordingError error;
    // Reading the file back proves it well formed; only one device and at least one report are
    // required, not a particular number of reports.
    ASSERT_TRUE(ReadHidRecording(in, recording, error)) << "line " << error.line << ": " << error.message;
    EXPECT_EQ(recording.devices.size(), 1u);
    EXPECT_FALSE(recording.reports.empty());
}

} // namespace
} // namespace tavik
