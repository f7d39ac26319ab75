#include "ReportBytes.h"
#include "ReportLineParser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tavik {
namespace {

TEST(ReportLineParserTest, AcceptsPlainAndCaptureLines)
{
    struct Row {
        std::string line;
        LineKind kind;
        std::string bytes;
    };
    const Row rows[] = {
        { "02 a1 E8 03", LineKind::Report, "02 A1 E8 03" },
        { "  02\tA1  \r", LineKind::Report, "02 A1" },
        { "", LineKind::Skip, "" },
        { "   \r", LineKind::Skip, "" },
        { "No    Time            OriginData                          ", LineKind::Skip, "" },
        { "No,Time,OriginData", LineKind::Skip, "" },
        { "1     09:15:02.7       02 A0 10 27", LineKind::Report, "02 A0 10 27" },
        { "2001  23:59:59.999     07 C0", LineKind::Report, "07 C0" },
        { "1   ,09:15:02.70, 02 A0 10 27\r", LineKind::Report, "02 A0 10 27" },
        { "02 A1 XY", LineKind::Invalid, "" },
        { "02 A1 123", LineKind::Invalid, "" },
        { "hello", LineKind::Invalid, "" },
    };
    for (const auto& row : rows) {
        const auto parsed = ParseReportLine(row.line);
        EXPECT_EQ(parsed.kind, row.kind) << row.line;
        EXPECT_EQ(parsed.bytes, test::Hex(row.bytes)) << row.line;
    }
}

struct RunResult {
    int status;
    std::string out;
};

RunResult RunDecode(const std::string& input, const std::string& args = "")
{
    // ctest runs tests in parallel: each run gets its own input file.
    static int runs = 0;
    const std::string path
        = ::testing::TempDir() + "tavik-decode-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".txt";
    std::ofstream(path, std::ios::binary) << input;
    const std::string command = std::string(TAVIK_DECODE_PATH) + " " + args + " " + path + " 2>&1";
    RunResult result { -1, {} };
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 512> chunk {};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        result.out += chunk.data();
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

TEST(TavikDecodeTest, PrintsEventsAndEchoesAsJsonLines)
{
    const auto r = RunDecode("02 A0 E8 03 D0 07 2C 01 00 00\n"
                             "07 a1 e8 03 d0 07 2c 01 00 00 01 00\n"
                             "02 C0 00 00 00 00 00 00 00 00\n"
                             "02 C0 00 00 00 00 00 00 00 00\n"
                             "02 F8 02 00 00 00 00 00 00 00 11 22 33 44 55 66\n"
                             "02 F0 00 00 00 00 00 FF\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
        "{\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":0,\"penButtons\":0,\"x\":1000,\"y\":"
        "2000,\"pressure\":300,\"penId\":0}\n"
        "{\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":1,\"penButtons\":1,\"x\":66536,\"y\":"
        "2000,\"pressure\":300,\"penId\":0}\n"
        "{\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":3,\"penButtons\":0,\"x\":0,\"y\":0,"
        "\"pressure\":0,\"penId\":0}\n"
        "{\"kind\":1,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":4,\"penButtons\":0,\"x\":0,\"y\":0,"
        "\"pressure\":0,\"penId\":0}\n"
        "{\"echo\":\"11 22 33 44 55 66\"}\n"
        "{\"kind\":4,\"keyMask\":0,\"virtualKey\":0,\"keyState\":0,\"penState\":0,\"penButtons\":0,\"x\":0,\"y\":0,"
        "\"pressure\":0,\"penId\":-1}\n");
}

TEST(TavikDecodeTest, LengthPadsAndCutsLines)
{
    // Cut to 10 bytes, the high coordinate bytes are gone; padded to 12, a short line decodes.
    const auto cut = RunDecode("02 A0 01 00 02 00 00 00 00 00 01 01\n", "--length 10");
    EXPECT_NE(cut.out.find("\"x\":1,\"y\":2"), std::string::npos) << cut.out;
    const auto padded = RunDecode("02 A0 01 00\n", "--length 12");
    EXPECT_NE(padded.out.find("\"penState\":0"), std::string::npos) << padded.out;
    EXPECT_EQ(RunDecode("02 A0\n", "--length 0").status, 1);
}

TEST(TavikDecodeTest, BadLineStopsWithItsNumberAfterEarlierLines)
{
    const auto r = RunDecode(
        "No,Time,OriginData\n1   ,10:00:00.1, 02 A1 00 00 00 00 00 00 00 00\nnot hex\n02 A0 00 00 00 00 00 00\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\"penState\":1"), std::string::npos);
    EXPECT_NE(r.out.find("line 3"), std::string::npos);
    EXPECT_EQ(r.out.find("\"penState\":3"), std::string::npos) << "nothing after the bad line is decoded";
}

} // namespace
} // namespace tavik
