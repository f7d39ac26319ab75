/*
 * Runs the decoder program as a child process on recordings written to temporary files, and checks
 * its output, error text and exit code. A recording is text: header lines describe each device,
 * and every "E:" line gives a time, a byte count and the report's bytes in hex. Events come out as
 * one JSON object per line, while remarks about devices and bad lines go to the error stream. The
 * cases go from one vendor tablet to several devices, a malformed line and recordings of other
 * tablets.
 */
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

namespace tavik {
namespace {

// The process id and a running count make the file name unique, so neither parallel test processes
// nor repeated calls overwrite each other's input.
test::ProgramRun Decode(const std::string& input)
{
    static int runs = 0;
    const std::string path
        = ::testing::TempDir() + "tavik-decode-rec-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".hid";
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // child opens it.
    std::ofstream(path, std::ios::binary) << input;
    return test::RunProgram({ TAVIK_DECODE_PATH, path });
}

// A file that can't be opened gives an empty string and no error.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

const std::string kVendorHeader = "# test\nD: 0\nR: 3 06 00 ff\nN: Pen\nP: usb-1/input2\nI: 3 6c1e 0120\n";

TEST(TavikDecodeRecordings, AddsTheTimeOfEachReport)
{
    // In the second report e8 03 is x 1000, d0 07 is y 2000 and 2c 01 is pressure 300, all low
    // byte first. Its trailing space and carriage return must not upset the parser.
    const auto r = Decode(kVendorHeader
        + "E: 000000.000000 12 02 a0 e8 03 d0 07 00 00 00 00 00 00\n"
          "E: 000001.250000 12 02 a1 e8 03 d0 07 2c 01 00 00 00 00 \r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
        "{\"t\":0.000000,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":0,\"penButtons\":0,"
        "\"x\":1000,\"y\":2000,\"pressure\":0,\"penId\":0}\n"
        "{\"t\":1.250000,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":1,\"penButtons\":1,"
        "\"x\":1000,\"y\":2000,\"pressure\":300,\"penId\":0}\n");
}

TEST(TavikDecodeRecordings, NamesTheDeviceWhenThereAreSeveralAndDecodesOnlyTheVendorInterface)
{
    // Both devices have the same ids and differ in their descriptors. A later "D:" line switches
    // the reports that follow to that device, so the last one belongs to device 0 again.
    const auto r = Decode(kVendorHeader
        + "D: 1\nR: 4 05 0d a1 01\nN: Other\nP: usb-1/input0\nI: 3 6c1e 0120\n"
          "E: 0.000000 8 02 a0 00 00 00 00 00 00\n"
          "D: 0\nE: 0.000500 8 02 a0 01 00 00 00 00 00\n");
    EXPECT_EQ(r.exitCode, 0);
    // A match at position 0 means the output starts with this text. The device field shows up
    // because the recording has two devices.
    EXPECT_EQ(r.out.rfind("{\"t\":0.000500,\"device\":0,\"kind\":1,", 0), 0u) << r.out;
    // The first newline is also the last character, so exactly one event was printed.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "device 1 is not the vendor interface";
    EXPECT_NE(r.err.find("device 1 (Other)"), std::string::npos) << r.err;
}

TEST(TavikDecodeRecordings, MalformedLineNamesItsNumberAfterEveryEarlierEvent)
{
    const auto r = Decode(kVendorHeader
        + "E: 0.000000 8 02 a1 00 00 00 00 00 00\n"
          "E: 0.000100 8 02 a1 00 00 00 00 00\n"
          "E: 0.000200 8 02 a0 00 00 00 00 00 00\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("\"penState\":1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"penState\":3"), std::string::npos) << "nothing after the bad line";
    EXPECT_NE(r.err.find("line 8:"), std::string::npos) << r.err;
}

TEST(TavikDecodeRecordings, RealRecordingsOfAnotherTabletReadWithoutError)
{
    for (const char* name : { "usb-pen-056a-0061.hidrecord.txt", "usb-pen-056a-0221-header-only.hidrecord.txt" }) {
        const auto r = Decode(FileText(std::string(TAVIK_TEST_DATA) + "/recordings/" + name));
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, "") << name;
    }
    // Its pen collection carries only vendor-defined usages: named, not guessed at.
    const auto r = Decode(FileText(std::string(TAVIK_TEST_DATA) + "/recordings/usb-pen-056a-0061.hidrecord.txt"));
    // The same input exited with 0 above, so a device that can't be decoded is a remark and not a
    // failure.
    EXPECT_NE(r.err.find("device 0 (WACOM FT-0203-UV1.4-2)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("without standard X and Y"), std::string::npos) << r.err;
}

TEST(TavikDecodeRecordings, AnotherDigitizerIsDecodedFromItsDescriptorBesideTheVendorInterface)
{
    // A real tablet's header (report 2: x, y, tip/eraser/barrel/in-range bits,
    // pressure, tilt), strokes written for it, and the tester's own tablet as device 1.
    const std::string real
        = FileText(std::string(TAVIK_TEST_DATA) + "/recordings/usb-pen-056a-0221-header-only.hidrecord.txt");
    // In the second stroke 0d sets tip, barrel and in-range, giving buttons 3 (tip 1, barrel 2).
    // 00 01 is pressure 256, and 05 fb is tilt 5 and -5. The third clears the tip, which is a
    // PenUp (3), and the fourth clears in-range, which is a Leave (4).
    const auto r = Decode(real
        + "E: 0.000000 10 02 e8 03 d0 07 08 00 00 00 00\n"
          "E: 0.005000 10 02 e8 03 d0 07 0d 00 01 05 fb\n"
          "E: 0.010000 10 02 f0 03 d0 07 08 00 00 05 fb\n"
          "E: 0.015000 10 02 f0 03 d0 07 00 00 00 00 00\n"
        + "D: 1\nR: 3 06 00 ff\nN: Pen\nP: usb-1/input2\nI: 3 6c1e 0120\n"
          "E: 0.020000 8 02 a0 01 00 00 00 00 00\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Tilt and eraser appear only on the lines of device 0; the vendor device's line ends at
    // penId.
    EXPECT_EQ(r.out,
        "{\"t\":0.000000,\"device\":0,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":0,"
        "\"penButtons\":0,\"x\":1000,\"y\":2000,\"pressure\":0,\"penId\":0,\"tiltX\":0,\"tiltY\":0,\"eraser\":false}\n"
        "{\"t\":0.005000,\"device\":0,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":1,"
        "\"penButtons\":3,\"x\":1000,\"y\":2000,\"pressure\":256,\"penId\":0,\"tiltX\":5,\"tiltY\":-5,\"eraser\":false}"
        "\n"
        "{\"t\":0.010000,\"device\":0,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":3,"
        "\"penButtons\":0,\"x\":1008,\"y\":2000,\"pressure\":0,\"penId\":0,\"tiltX\":5,\"tiltY\":-5,\"eraser\":false}\n"
        "{\"t\":0.015000,\"device\":0,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":4,"
        "\"penButtons\":0,\"x\":1008,\"y\":2000,\"pressure\":0,\"penId\":0,\"tiltX\":0,\"tiltY\":0,\"eraser\":false}\n"
        "{\"t\":0.020000,\"device\":1,\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":0,"
        "\"penButtons\":0,\"x\":1,\"y\":0,\"pressure\":0,\"penId\":0}\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace tavik
