/*
 * Checks the text form of HID recordings in both directions: reading, writing, and composing the
 * header that precedes the reports. Reader tests pass literal text through one helper and compare
 * the parsed devices, reports and errors. The writer test first compares exact strings, then
 * writes a temporary file and feeds it back to the reader, so the two sides must agree. The header
 * test changes the state behind a fake device step by step to show which source wins for name,
 * path and descriptor.
 */
#include "link/recording/HidRecording.h"
#include "link/platform/fake/FakeHidPlatform.h"
#include "link/platform/sim/SimDescriptors.h"
#include "link/recording/HidRecordingWriter.h"
#include "link/recording/RecordingHeader.h"
#include "link/recording/RecordingInterface.h"
#include "tests/link/ReportBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tavik {
namespace {

// Parses text and returns whatever was read, even after a failure, so a test can look at the part
// before the bad line. Without okOut a failed parse fails the test here; a caller that expects
// failure must pass okOut to take over that check.
HidRecording Read(const std::string& text, HidRecordingError* errorOut = nullptr, bool* okOut = nullptr)
{
    std::istringstream in(text);
    HidRecording recording;
    HidRecordingError error;
    const bool ok = ReadHidRecording(in, recording, error);
    if (errorOut)
        *errorOut = error;
    if (okOut)
        *okOut = ok;
    else
        EXPECT_TRUE(ok) << "line " << error.line << ": " << error.message;
    return recording;
}

TEST(HidRecordingReader, AcceptsWhatEveryWriterEmits)
{
    // Unpadded seconds and ids, trailing blanks, CR LF, "B:" and unknown kinds,
    // a comment, a blank line: all one device with the same two reports.
    const auto r = Read("# written by some tool\r\n"
                        "D: 0\r\n"
                        "R: 3 05 0d c0 \r\n"
                        "N: Some Vendor Pen  Tablet\r\n"
                        "P: usb-0000:00:14.0-2/input2\r\n"
                        "I: 3 6c1e 120\r\n"
                        "S: unknown kind\r\n"
                        "\r\n"
                        "B: 0.000000 2 02 a0\r\n"
                        "E: 000000.000000 2 02 A0 \r\n"
                        "E: 1.007978 3 02 a1 ff\r\n");
    ASSERT_EQ(r.devices.size(), 1u);
    const auto& d = r.devices[0];
    EXPECT_EQ(d.descriptor, test::Hex("05 0d c0"));
    // The double blank inside the name survives, while the carriage return at the end of the line
    // does not.
    EXPECT_EQ(d.name, "Some Vendor Pen  Tablet");
    EXPECT_EQ(d.physicalPath, "usb-0000:00:14.0-2/input2");
    // The number comes from the "/input2" ending of the physical path, as the recording has no
    // field of its own for it.
    EXPECT_EQ(d.InterfaceNumber(), 2);
    EXPECT_EQ(d.bus, 3u);
    EXPECT_EQ(d.vendorId, 0x6C1E);
    // The ids are hexadecimal with optional leading zeros, so "120" is 0x0120.
    EXPECT_EQ(d.productId, 0x0120);
    // Only the two "E:" lines count; the "B:" line has the same shape but adds no report.
    ASSERT_EQ(r.reports.size(), 2u);
    EXPECT_EQ(r.reports[0].timeUs, 0);
    EXPECT_EQ(r.reports[0].bytes, test::Hex("02 a0"));
    // Seconds and fraction join into whole microseconds: 1 * 1,000,000 + 7,978.
    EXPECT_EQ(r.reports[1].timeUs, 1'007'978);
    EXPECT_EQ(r.reports[1].bytes, test::Hex("02 a1 ff"));
    EXPECT_EQ(r.comments, std::vector<std::string> { "written by some tool" });
}

TEST(HidRecordingReader, ReportsBeforeAnyDeviceLineAndSeveralDevices)
{
    // A "D:" line selects the device for the reports after it, and device 0 is current until the
    // first one. Returning to "D: 0" therefore continues that device rather than adding a third.
    const auto r = Read("E: 0.000001 1 01\n"
                        "D: 1\nR: 1 c0\nN: second\nI: 3 56a 61\n"
                        "E: 0.000002 1 02\n"
                        "D: 0\n"
                        "E: 0.000003 1 03\n");
    ASSERT_EQ(r.devices.size(), 2u);
    ASSERT_EQ(r.reports.size(), 3u);
    EXPECT_EQ(r.reports[0].device, 0);
    EXPECT_EQ(r.reports[1].device, 1);
    EXPECT_EQ(r.reports[2].device, 0);
    // A fatal check, because the next lines dereference the pointer.
    ASSERT_NE(r.Device(1), nullptr);
    EXPECT_EQ(r.Device(1)->name, "second");
    EXPECT_EQ(r.Device(1)->vendorId, 0x056A);
}

TEST(HidRecordingReader, MalformedLineNamesItsNumberAndKeepsEverythingBefore)
{
    // Three good lines, so the bad line that follows is number 4, and two of the good lines are
    // reports.
    const std::string good = "D: 0\nE: 0.000000 2 02 a0\nE: 0.000100 2 02 a1\n";
    struct Case {
        const char* line;
        const char* messagePart;
    };
    // Each line breaks one rule: a count that disagrees with the bytes, a fraction without exactly
    // six digits, a byte that is not two hex digits, a missing field, or an unknown line form. The
    // product id 10000 is hexadecimal and needs 17 bits, one more than the field holds.
    const Case cases[] = {
        { "E: 0.000200 3 02 a1", "says 3 but 2 bytes follow" },
        { "E: 0.0002 2 02 a1", "six digits" },
        { "E: x.000200 2 02 a1", "six digits" },
        { "E: 0.000200 2 02 zz", "'zz' is not a byte" },
        { "E: 0.000200 2 02 a1f", "'a1f'" },
        { "E: 0.000200", "byte count" },
        { "R: 2 05", "says 2 but 1 bytes follow" },
        { "I: 3 6c1e", "\"I:\" needs" },
        { "I: 3 6c1e 10000", "\"I:\" needs" },
        { "D: zero", "\"D:\" needs" },
        { "02 a0 00 00", "not a recording line" },
        { ": no kind", "not a recording line" },
    };
    for (const auto& c : cases) {
        HidRecordingError error;
        // Starts as true, so that only the reader's result can make it false.
        bool ok = true;
        // A valid report follows the bad line. Finding just two reports afterwards shows that
        // reading stops at the error instead of skipping over it.
        const auto r = Read(good + c.line + "\nE: 0.000300 2 02 a0\n", &error, &ok);
        EXPECT_FALSE(ok) << c.line;
        EXPECT_EQ(error.line, 4) << c.line;
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << c.line << " -> " << error.message;
        EXPECT_EQ(r.reports.size(), 2u) << c.line;
    }
}

TEST(HidRecordingReader, ReadsTheRealRecordings)
{
    struct Fixture {
        const char* file;
        std::size_t descriptorBytes;
        std::size_t reports;
        bool digitizer;
    };
    const Fixture fixtures[] = {
        { "usb-pen-056a-0061.hidrecord.txt", 110, 874, true }, // the file holds 874 "E:" lines
        { "usb-pen-056a-0221-header-only.hidrecord.txt", 215, 0, true },
    };
    for (const auto& f : fixtures) {
        // Binary mode keeps the line ends as they are in the file, so the reader has to deal with
        // them itself on each platform.
        std::ifstream in(std::string(TAVIK_TEST_DATA) + "/recordings/" + f.file, std::ios::binary);
        ASSERT_TRUE(in) << f.file;
        HidRecording r;
        HidRecordingError error;
        ASSERT_TRUE(ReadHidRecording(in, r, error)) << f.file << " line " << error.line << ": " << error.message;
        ASSERT_EQ(r.devices.size(), 1u);
        EXPECT_EQ(r.devices[0].descriptor.size(), f.descriptorBytes) << f.file;
        EXPECT_EQ(r.devices[0].vendorId, 0x056A);
        EXPECT_EQ(r.devices[0].InterfaceNumber(), 0);
        EXPECT_EQ(r.reports.size(), f.reports) << f.file;
        EXPECT_EQ(DescriptorHasDigitizerCollection(r.devices[0].descriptor), f.digitizer) << f.file;
        // These pens have a digitizer collection and another vendor's id, and sit at interface 0.
        EXPECT_FALSE(IsTesterVendorInterface(r.devices[0])) << f.file;
    }
}

TEST(HidRecordingWriter, EmitsTheCommonFormAndReadsBack)
{
    HidRecordingDevice d;
    d.descriptor = test::Hex("06 00 ff c0");
    d.name = "Pen\nTablet";
    d.physicalPath = "usb-x/input2";
    d.bus = 3;
    d.vendorId = 0x6C1E;
    d.productId = 0x0120;
    // The line feed in the name is written as a blank, since a real one would split the "N:" line
    // in two. Ids are padded to four digits here, although the reader also takes shorter ones.
    EXPECT_EQ(FormatHidRecordingHeader(d, { "Tavik 2.2", "interface sim/x" }),
        "# Tavik 2.2\n# interface sim/x\nD: 0\nR: 4 06 00 ff c0\nN: Pen Tablet\nP: usb-x/input2\nI: 3 6c1e 0120\n");
    EXPECT_EQ(FormatHidRecordingReport(0, test::Hex("02 A0")), "E: 000000.000000 2 02 a0\n");
    // 12,345,678,901 microseconds are 12,345 seconds and 678,901 microseconds, with the seconds
    // padded to six digits.
    EXPECT_EQ(FormatHidRecordingReport(12'345'678'901, test::Hex("ff")), "E: 012345.678901 1 ff\n");

    const std::string path = ::testing::TempDir() + "tavik-recording-writer.hid";
    {
        // The inner scope ends the writer before the same path is opened for reading.
        HidRecordingFile file;
        std::string error;
        ASSERT_TRUE(file.Open(path, d, StandardRecordingComments("sim/x"), error)) << error;
        // Times are written relative to the first report: 5,000,000 becomes 0 and 5,004,999
        // becomes 4,999. The caller can pass any running clock.
        EXPECT_TRUE(file.Append(5'000'000, test::Hex("02 a0 01")));
        EXPECT_TRUE(file.Append(5'004'999, test::Hex("02 a1 02")));
        EXPECT_TRUE(file.Close(error)) << error;
        EXPECT_EQ(file.Reports(), 2u);
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("# Tavik ", 0), 0u) << text;
    EXPECT_NE(text.find("E: 000000.000000 3 02 a0 01\nE: 000000.004999 3 02 a1 02\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" \n"), std::string::npos) << "no trailing blank";
    const auto r = Read(text);
    ASSERT_EQ(r.devices.size(), 1u);
    EXPECT_EQ(r.devices[0].name, "Pen Tablet");
    EXPECT_EQ(r.devices[0].descriptor, d.descriptor);
    ASSERT_EQ(r.reports.size(), 2u);
    EXPECT_EQ(r.reports[1].timeUs, 4'999);

    HidRecordingFile unwritable;
    std::string error;
    // Opening fails on the missing directory, and the message must carry the path so that a user
    // can tell which file was meant.
    EXPECT_FALSE(unwritable.Open("/nonexistent-dir/x.hid", d, {}, error));
    EXPECT_NE(error.find("/nonexistent-dir/x.hid"), std::string::npos);
}

TEST(RecordingHeader, ComposesWhatTheBackendDoesNotKnow)
{
    EXPECT_EQ(InterfaceNumberOfPath("/dev/hidraw3#vid_6c1e&pid_0001&mi_02"), 2);
    // The digits after "mi_" are hexadecimal and the letter case does not matter, so "MI_0a" is
    // 10.
    EXPECT_EQ(InterfaceNumberOfPath("sim/hid#VID_6C1E&PID_0120&MI_0a#1"), 10);
    EXPECT_EQ(InterfaceNumberOfPath("/dev/hidraw3"), std::nullopt);
    // The part before '#' becomes the stem with its slashes turned into dashes, and mi_02 becomes
    // the "/input2" ending that the reader takes the interface number from.
    EXPECT_EQ(ComposePhysicalPath("/dev/hidraw3#vid_6c1e&pid_0001&mi_02"), "tavik-dev-hidraw3/input2");

    FakeHidPlatform platform;
    auto state = platform.AddInterface("HID\\VID_6C1E&PID_0001&MI_02", "/dev/hidraw3#vid_6c1e&pid_0001&mi_02");
    auto device = platform.Open("/dev/hidraw3#vid_6c1e&pid_0001&mi_02");
    // The fake has neither a descriptor nor names yet, so the physical path is composed from the
    // device path, the name comes from the last argument and the descriptor stays empty.
    auto header = DescribeForRecording(*device, "/dev/hidraw3#vid_6c1e&pid_0001&mi_02", "From Strings");
    EXPECT_EQ(header.physicalPath, "tavik-dev-hidraw3/input2");
    EXPECT_EQ(header.name, "From Strings");
    EXPECT_TRUE(header.descriptor.empty());
    EXPECT_EQ(header.vendorId, 0x6C1E);
    EXPECT_TRUE(IsTesterVendorInterface(header));

    // The open device shares this state, so the second description sees the new values without
    // reopening.
    state->reportDescriptor = SimPenDescriptor();
    state->names = HidDeviceNames { "Kernel Name", "usb-0000:00:14.0-1/input0", 3 };
    header = DescribeForRecording(*device, "/dev/hidraw3#vid_6c1e&pid_0001&mi_02", "From Strings");
    EXPECT_EQ(header.name, "Kernel Name");
    EXPECT_EQ(header.physicalPath, "usb-0000:00:14.0-1/input0");
    EXPECT_EQ(header.descriptor, SimPenDescriptor());
    EXPECT_FALSE(IsTesterVendorInterface(header)) << "interface 0 of the tester's vendor";
    // With the path empty there is no interface number left to reject the header, so the digitizer
    // collection alone must do it.
    header.physicalPath.clear();
    EXPECT_FALSE(IsTesterVendorInterface(header)) << "a digitizer collection";
    header.descriptor = SimVendorDescriptor(2, 12, 2, 16);
    EXPECT_TRUE(IsTesterVendorInterface(header));
}

} // namespace
} // namespace tavik
