/*
 * Plays the simulated pen tablet's script once, stores it as a recording file and has the separate
 * decode program turn that file into lines of text, which are then checked for the strokes the
 * script draws. Data goes from the device's reads through the recording format and a child process
 * to the Field helper, so a mistake in any of these shows up as a wrong count or range.
 */
#include "link/platform/sim/SimPenTablet.h"
#include "link/recording/HidRecordingWriter.h"
#include "link/recording/RecordingHeader.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include <unistd.h>

namespace tavik {
namespace {

// A failed exit code is recorded as a test failure together with the output, but the text is still
// returned, so the caller goes on and may report further failures.
std::string RunDecode(const std::string& path)
{
    const auto run = test::RunProgram({ TAVIK_DECODE_PATH, path }, test::ProgramOptions::ErrorsInOutput());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    return run.out;
}

// Takes the first integer that follows the quoted name and a colon. A missing field yields -1,
// which cannot be told from a real -1. The name goes into the pattern unescaped, so it must not
// contain regex characters.
long Field(const std::string& line, const char* name)
{
    const std::regex re(std::string("\"") + name + "\":(-?[0-9]+)");
    std::smatch m;
    return std::regex_search(line, m, re) ? std::stol(m[1]) : -1;
}

TEST(SimPenTablet, ARecordingOfItDecodesToItsScriptsStrokes)
{
    SimPenTabletConfig config;
    config.reportsPerSecond = 8000;
    config.pendingReports = 1'000'000; // a reader held up by the machine loses nothing
    config.loop = false;
    SimPenPlatform platform(config);
    const auto interfaces = platform.EnumerateInterfaces();
    ASSERT_EQ(interfaces.size(), 1u);
    auto device = platform.Open(interfaces[0].path);
    ASSERT_TRUE(device);

    // Written as tavik --record writes: the header the device describes, then its reports.
    const std::string path = ::testing::TempDir() + "sim-pen-" + std::to_string(getpid()) + ".hid";
    {
        // The inner block closes the stream before the decoder opens the file; otherwise the last
        // reports could still sit in the stream's buffer.
        std::ofstream file(path, std::ios::binary);
        file << FormatHidRecordingHeader(DescribeForRecording(*device, interfaces[0].path), {});
        std::array<std::uint8_t, kSimPenReportLength> report {};
        for (std::size_t i = 0; i < platform.Tablet().Script().size(); ++i) {
            ASSERT_EQ(device->Read(report, 1000).status, IoStatus::Ok);
            // Reports at 8000 per second lie 125 microseconds apart, so the stamps are computed
            // from the index and do not depend on how late a read returned.
            file << FormatHidRecordingReport(static_cast<std::int64_t>(i) * 125, report);
        }
        ASSERT_EQ(device->Read(report, 5).status, IoStatus::TimedOut) << "the script played once";
    }

    const std::string out = RunDecode(path);
    int downs = 0, ups = 0, leaves = 0, barrelTouches = 0;
    long maxPressure = 0, minX = 1 << 30, maxX = -1, minTilt = 0, maxTilt = 0;
    std::size_t lines = 0;
    // Only text ended by a newline counts as a line; an unfinished rest would be skipped.
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        ++lines;
        ASSERT_EQ(Field(line, "kind"), 1) << line;
        const long state = Field(line, "penState");
        downs += state == 1;
        ups += state == 3;
        leaves += state == 4;
        const bool touching = state == 1 || state == 2;
        // Bit 0 of penButtons is the contact and bit 1 the barrel button, so 3 means both at once.
        barrelTouches += touching && Field(line, "penButtons") == 3;
        maxPressure = std::max(maxPressure, Field(line, "pressure"));
        // Position counts only while touching, because hovering points are not part of a stroke. A
        // line without x would give -1 and fail the check for a minimum of 0.
        if (touching) {
            minX = std::min(minX, Field(line, "x"));
            maxX = std::max(maxX, Field(line, "x"));
        }
        minTilt = std::min(minTilt, Field(line, "tiltX"));
        maxTilt = std::max(maxTilt, Field(line, "tiltX"));
    }
    // Five strokes across the whole width up to nearly full pressure, the last with the
    // barrel button held while touching, then one Leave.
    EXPECT_EQ(downs, 5) << out;
    EXPECT_EQ(ups, 5);
    EXPECT_EQ(leaves, 1);
    // This counts touching events with the button held, not strokes: all five belong to the last
    // stroke.
    EXPECT_EQ(barrelTouches, 5);
    EXPECT_GT(maxPressure, config.geometry.maxPressure * 9 / 10);
    EXPECT_LE(maxPressure, config.geometry.maxPressure);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, config.geometry.maxX);
    EXPECT_EQ(minTilt, -40);
    EXPECT_EQ(maxTilt, 40);
    EXPECT_GT(lines, 400u);
    std::remove(path.c_str());
}

} // namespace
} // namespace tavik
