/*
 * Tests what the decode program prints for a report descriptor, by running it as a child process,
 * and which descriptor texts can be read, by calling ReadDescriptorBytes directly. For the first
 * two tests, Describe puts the content into a temporary file, runs the program on it and hands
 * back exit code and output, error messages included. Their expectations are JSON lines compared
 * as text, so a change in field order or number format breaks them.
 */
#include "decode/DescriptorFile.h"
#include "tests/link/ReportBytes.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tavik {
namespace {

// A pen: tip, barrel, eraser, in-range bits and 4 bits of padding in report 2,
// X and Y in 0.001 cm inside Push/Pop, pressure, and tilt in degrees.
const std::string kPen = "05 0D 09 02 A1 01 85 02 09 20 A1 00 09 42 09 44 09 45 09 32 15 00 25 01 75 01 95 04 "
                         "81 02 95 04 81 03 05 01 09 30 A4 55 0D 65 11 35 00 46 60 54 26 FF 7F 75 10 95 01 81 02 "
                         "09 31 46 10 35 26 FF 5F 81 02 B4 05 0D 09 30 26 FF 0F 75 10 95 01 81 02 "
                         "09 3D 09 3E 15 C4 25 3C 75 "
                         "08 95 02 65 14 55 00 35 C4 45 3C 81 02 C0 C0";

test::ProgramRun Describe(const std::string& content)
{
    static int runs = 0;
    // The process id and the counter keep the paths apart, both between calls and between test
    // processes that run at the same time.
    const std::string path
        = ::testing::TempDir() + "tavik-describe-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    // Binary mode keeps raw descriptor bytes unchanged, and the temporary stream is closed before
    // the program starts.
    std::ofstream(path, std::ios::binary) << content;
    auto run = test::RunProgram({ TAVIK_DECODE_PATH, "--describe", path }, test::ProgramOptions::ErrorsInOutput());
    std::remove(path.c_str());
    return run;
}

TEST(DescribeCommand, PrintsEachRoleFieldOfRawHexOrRecordedDescriptors)
{
    const auto bytes = test::Hex(kPen);
    const std::string raw(bytes.begin(), bytes.end());
    const auto r = Describe(raw);
    EXPECT_EQ(r.exitCode, 0);
    // Offsets are in bits and count the id byte: the tip is at 8, four flags and four padding bits
    // fill 8 to 15, and X starts at 16. X reaches 21600 in units of 0.001 cm, which is 216.00 mm.
    // Pop drops the unit and physical range set after Push, so pressure shows zeros for them and
    // has no mm values.
    EXPECT_EQ(r.out,
        "{\"report\":2,\"role\":\"tip\",\"offset\":8,\"size\":1,\"logicalMin\":0,\"logicalMax\":1,\"physicalMin\":0,"
        "\"physicalMax\":0,\"unit\":\"0x0\",\"unitExponent\":0,\"usage\":\"0x000D0042\"}\n"
        "{\"report\":2,\"role\":\"barrel1\",\"offset\":9,\"size\":1,\"logicalMin\":0,\"logicalMax\":1,\"physicalMin\":"
        "0,"
        "\"physicalMax\":0,\"unit\":\"0x0\",\"unitExponent\":0,\"usage\":\"0x000D0044\"}\n"
        "{\"report\":2,\"role\":\"eraser\",\"offset\":10,\"size\":1,\"logicalMin\":0,\"logicalMax\":1,\"physicalMin\":"
        "0,"
        "\"physicalMax\":0,\"unit\":\"0x0\",\"unitExponent\":0,\"usage\":\"0x000D0045\"}\n"
        "{\"report\":2,\"role\":\"inRange\",\"offset\":11,\"size\":1,\"logicalMin\":0,\"logicalMax\":1,\"physicalMin\":"
        "0,"
        "\"physicalMax\":0,\"unit\":\"0x0\",\"unitExponent\":0,\"usage\":\"0x000D0032\"}\n"
        "{\"report\":2,\"role\":\"x\",\"offset\":16,\"size\":16,\"logicalMin\":0,\"logicalMax\":32767,\"physicalMin\":"
        "0,"
        "\"physicalMax\":21600,\"unit\":\"0x11\",\"unitExponent\":-3,\"usage\":\"0x00010030\",\"mmMin\":0.00,"
        "\"mmMax\":216.00}\n"
        "{\"report\":2,\"role\":\"y\",\"offset\":32,\"size\":16,\"logicalMin\":0,\"logicalMax\":24575,\"physicalMin\":"
        "0,"
        "\"physicalMax\":13584,\"unit\":\"0x11\",\"unitExponent\":-3,\"usage\":\"0x00010031\",\"mmMin\":0.00,"
        "\"mmMax\":135.84}\n"
        "{\"report\":2,\"role\":\"pressure\",\"offset\":48,\"size\":16,\"logicalMin\":0,\"logicalMax\":4095,"
        "\"physicalMin\":0,\"physicalMax\":0,\"unit\":\"0x0\",\"unitExponent\":0,\"usage\":\"0x000D0030\"}\n"
        "{\"report\":2,\"role\":\"tiltX\",\"offset\":64,\"size\":8,\"logicalMin\":-60,\"logicalMax\":60,"
        "\"physicalMin\":-60,\"physicalMax\":60,\"unit\":\"0x14\",\"unitExponent\":0,\"usage\":\"0x000D003D\","
        "\"degMin\":-60.00,\"degMax\":60.00}\n"
        "{\"report\":2,\"role\":\"tiltY\",\"offset\":72,\"size\":8,\"logicalMin\":-60,\"logicalMax\":60,"
        "\"physicalMin\":-60,\"physicalMax\":60,\"unit\":\"0x14\",\"unitExponent\":0,\"usage\":\"0x000D003E\","
        "\"degMin\":-60.00,\"degMax\":60.00}\n");

    // Hex text and the R: line of a recording must give the same output as the raw bytes.
    EXPECT_EQ(Describe(kPen + "\n").out, r.out);
    EXPECT_EQ(Describe("# a recording\nN: Test Pen\nI: 3 1234 5678\nR: " + std::to_string(bytes.size()) + " " + kPen
                  + "\nE: 0.000000 3 02 00 00\n")
                  .out,
        r.out);

    // Without its last five bytes the descriptor ends in 45, an item whose one data byte is gone.
    const auto truncated = Describe(raw.substr(0, raw.size() - 5));
    EXPECT_EQ(truncated.exitCode, 2);
    EXPECT_NE(truncated.out.find("malformed report descriptor"), std::string::npos) << truncated.out;
    EXPECT_EQ(Describe("05 0D 09 zz\n").exitCode, 2);
    EXPECT_EQ(Describe("").exitCode, 2);
}

TEST(DescribeCommand, AnArrayOfPadButtonsIsOneLineInDescriptorOrder)
{
    // A pad: a variable wheel, then an array of buttons 1..4, then a second wheel.
    const auto r = Describe("05 0D 09 39 A1 01 85 04 05 01 09 38 15 81 25 7F 75 08 95 01 81 06 "
                            "05 09 19 01 29 04 15 01 25 04 95 02 81 00 05 01 09 38 15 81 25 7F 95 01 81 06 C0");
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> roles;
    // Forty characters of each line are enough to show report and role. A last line without a
    // newline would not be counted.
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        roles.push_back(r.out.substr(at, 40));
    ASSERT_EQ(roles.size(), 3u) << r.out;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(roles[0].rfind("{\"report\":4,\"role\":\"wheel\"", 0), 0u) << r.out;
    EXPECT_EQ(roles[2].rfind("{\"report\":4,\"role\":\"wheel\"", 0), 0u) << r.out;
    // The array has two slots of 8 bits, and each can hold a button number from 1 to 4, so one
    // line covers both slots and all four buttons. The id byte and the first wheel take 8 bits
    // each, which puts the array at 16.
    EXPECT_NE(r.out.find("{\"report\":4,\"role\":\"button\",\"array\":true,\"offset\":16,\"size\":8,\"count\":2,"
                         "\"logicalMin\":1,\"logicalMax\":4,\"buttons\":[1,2,3,4]}\n"),
        std::string::npos)
        << r.out;
}

TEST(DescribeCommand, ReadsTheDescriptorTextForms)
{
    // A lone digit counts as a byte, so "5 d" gives 05 0D, but a longer run needs an even number
    // of digits, so "050" fails. 0x is accepted only in front of digits. After R: the first number
    // is the byte count and must match: "R: 3 05 0d" has two bytes, and "R: 05 0d" announces five
    // but has one.
    const struct {
        std::string content;
        bool ok;
        std::string bytes;
    } rows[] = {
        { "05 0d 09 02", true, "05 0D 09 02" },
        { "0x05, 0x0D,\n0x09,0x02 # pen\n", true, "05 0D 09 02" },
        { "050D0902\n", true, "05 0D 09 02" },
        { "5 d", true, "05 0D" },
        { "R: 2 05 0d\n", true, "05 0D" },
        { "R: 3 05 0d\n", false, "" },
        { "R: 05 0d\n", false, "" },
        { "0xABCD 0A#c\n0B", true, "AB CD 0A 0B" },
        { "05 0D 9 0G", false, "" },
        { "050", false, "" },
        { "05 0x", false, "" },
        { "00x1", false, "" },
        { "hello", false, "" },
    };
    for (const auto& row : rows) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_EQ(ReadDescriptorBytes(row.content, bytes, error), row.ok) << row.content;
        // The bytes are compared only after success; what a failed read leaves in them is not
        // tested.
        if (row.ok) {
            EXPECT_EQ(bytes, test::Hex(row.bytes)) << row.content;
        }
    }
}

} // namespace
} // namespace tavik
