/*
 * Tests the report decoder from its parts up to the finished program. The line parser, line reader
 * and output buffer are called directly, with lambdas standing in for read and write, so chunk
 * sizes and errors can be chosen exactly. The program tests write their input to a temporary file,
 * run the binary through the shell and search its combined stdout and stderr. They expect exit
 * code 0 on success, 1 for a bad option or failed I/O and 2 for a line that cannot be decoded,
 * with events from earlier lines still printed.
 */
#include "decode/LineReader.h"
#include "decode/OutputBuffer.h"
#include "decode/ReportLineParser.h"
#include "link/platform/sim/SimDescriptors.h"
#include "tests/link/ReportBytes.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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
    // In rows without a time or comma, the gaps decide what a leading number is. In "10     02 A0
    // 10 27" a wide gap is followed by single spaces, so 10 is a row number; in "10 02 A0" and the
    // evenly spaced row all gaps are alike, so 10 is a byte. "10     02" has no second gap to
    // compare with and is reported as ambiguous.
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
        // Capture rows with columns hidden, as the list writes them.
        { "10     02 A0 10 27", LineKind::Report, "02 A0 10 27" }, // number, no time
        { "7      02 A0", LineKind::Report, "02 A0" },
        { "123456 02 A0", LineKind::Report, "02 A0" },
        { "09:15:02.7       02 A0", LineKind::Report, "02 A0" }, // time, no number
        { "10    09:15:02.7       02 A0", LineKind::Report, "02 A0" },
        { "10  , 02 A0", LineKind::Report, "02 A0" },
        { "09:15:02.7, 02 A0", LineKind::Report, "02 A0" },
        { "10  ,09:15:02.7", LineKind::Skip, "" }, // bytes hidden
        // Plain bytes that merely start with a number.
        { "10 02 A0", LineKind::Report, "10 02 A0" },
        { "10     02     A0", LineKind::Report, "10 02 A0" }, // evenly spaced
        { "   10     02 A0", LineKind::Report, "10 02 A0" }, // indented: not a row
        // A row number or a byte: no guess.
        { "10     02", LineKind::Ambiguous, "" },
        { "10     02  A0", LineKind::Ambiguous, "" },
        // A colon only belongs in the time column.
        { "02 A1 x:y 03", LineKind::Invalid, "" },
        { "02 A1 09:15:02.7 03", LineKind::Invalid, "" },
        { "1:2 02 A0", LineKind::Invalid, "" },
        { "1,2,3,02 A0", LineKind::Invalid, "" },
        { "1,hello", LineKind::Invalid, "" },
    };
    for (const auto& row : rows) {
        const auto parsed = ParseReportLine(row.line);
        EXPECT_EQ(parsed.kind, row.kind) << row.line;
        // Compared for skipped and rejected lines too, so a line that fails halfway, such as "02
        // A1 XY", must not leave its first bytes behind.
        EXPECT_EQ(parsed.bytes, test::Hex(row.bytes)) << row.line;
    }
}

// Reads lines from text handed over in chunks of the given sizes.
std::vector<std::string> ReadLines(const std::string& text, std::size_t chunk, std::size_t maxLine = 64)
{
    std::size_t at = 0;
    LineReader reader(
        [&](char* buffer, std::size_t size) {
            // Hands over no more than the buffer holds, the chunk allows or the text has left.
            // Once the text is used up this gives 0, which the reader takes as the end of input.
            const std::size_t n = std::min({ size, chunk, text.size() - at });
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return static_cast<long>(n);
        },
        maxLine);
    std::vector<std::string> lines;
    std::string_view line;
    for (LineStatus status; (status = reader.Next(line)) != LineStatus::End;) {
        // A failure becomes a marker in the list and ends the loop, so the expected lists also
        // show where reading stopped.
        if (status != LineStatus::Line) {
            lines.push_back(status == LineStatus::TooLong ? "<too long>" : "<error>");
            break;
        }
        // Copied into a string, because the view owns nothing and the next call may reuse the
        // memory behind it.
        lines.emplace_back(line);
    }
    return lines;
}

TEST(LineReaderTest, EveryLineEndEndsALineWhereverTheChunksSplit)
{
    using Lines = std::vector<std::string>;
    // A "\r\n" pair counts as one line end, so "a\n\r\nb" holds one empty line, not two. A line
    // end at the very end of the text adds no empty line, while a last line without one is still
    // returned. The cap of 64 leaves out the line end, and a 65th character is refused whether or
    // not a line end follows.
    struct Case {
        std::string text;
        Lines lines;
    } const cases[] = {
        { "a\nb\n", { "a", "b" } },
        { "a\rb\r", { "a", "b" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\n\nb", { "a", "", "b" } },
        { "a\r\rb", { "a", "", "b" } },
        { "a\n\r\nb", { "a", "", "b" } },
        { "a\r\n\r\n", { "a", "" } },
        { "", {} },
        { "no end", { "no end" } },
        { std::string(64, 'x') + "\n", { std::string(64, 'x') } }, // exactly the cap
        { "ok\n" + std::string(65, 'x') + "\nnever", { "ok", "<too long>" } },
        { "ok\n" + std::string(65, 'x'), { "ok", "<too long>" } },
    };
    // Chunks of one byte put a read boundary inside each "\r\n", where a reader that forgets the
    // '\r' would report an extra empty line. The 4096 chunk offers the whole text at once.
    for (const auto& c : cases)
        for (std::size_t chunk : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 }, std::size_t { 4096 } })
            EXPECT_EQ(ReadLines(c.text, chunk), c.lines) << "chunk " << chunk << ": " << c.text.substr(0, 20);
}

TEST(LineReaderTest, ReadErrorIsReportedWithItsErrno)
{
    int calls = 0;
    LineReader reader([&](char* buffer, std::size_t) -> long {
        // The first read delivers "a\nb", so "a" is complete and "b" is still open when the second
        // read fails. The reader must then report the error and not pass off "b" as a last line.
        if (++calls > 1) {
            errno = EIO;
            return -1;
        }
        std::memcpy(buffer, "a\nb", 3);
        return 3;
    });
    std::string_view line;
    EXPECT_EQ(reader.Next(line), LineStatus::Line);
    EXPECT_EQ(line, "a");
    EXPECT_EQ(reader.Next(line), LineStatus::Error);
    EXPECT_EQ(reader.ReadError(), EIO);
}

// Output is handed on in large writes, never one per line, and a failed write
// stops all further writing.
TEST(OutputBufferTest, WritesInLargeChunksAndRemembersFailure)
{
    std::vector<std::size_t> writes;
    OutputBuffer out(
        [&](const char*, std::size_t size) {
            writes.push_back(size);
            return static_cast<long>(size);
        },
        4096);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(out.Write("0123456789\n"));
    ASSERT_TRUE(out.Flush());
    // 1000 lines of 11 bytes make 11000 bytes: two writes of about 4096 while filling and one for
    // the rest at Flush.
    EXPECT_EQ(writes.size(), 3u);

    int calls = 0;
    OutputBuffer failing(
        [&](const char*, std::size_t size) -> long {
            // "short" fits into the 16 bytes, so nothing is written yet. The 30-character text
            // forces a write: the first call takes half, the second is asked for the rest and
            // fails with ENOSPC. The count of 2 at the end proves that the later Write and Flush
            // fail without calling the writer again.
            if (++calls == 1)
                return static_cast<long>(size / 2); // a short write is continued
            errno = ENOSPC;
            return -1;
        },
        16);
    EXPECT_TRUE(failing.Write("short"));
    EXPECT_FALSE(failing.Write("long enough to fill the buffer"));
    EXPECT_EQ(failing.WriteError(), ENOSPC);
    EXPECT_FALSE(failing.Write("x"));
    EXPECT_FALSE(failing.Flush());
    EXPECT_EQ(calls, 2);
}

std::string InputFile(const std::string& input)
{
    // ctest runs tests in parallel: each run gets its own input file.
    static int runs = 0;
    const std::string path
        = ::testing::TempDir() + "tavik-decode-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".txt";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used. Binary mode keeps the line ends exactly as given.
    std::ofstream(path, std::ios::binary) << input;
    return path;
}

// Runs the shell command line after the program's path; stdout and stderr both
// come back.
test::ProgramRun RunCommand(const std::string& arguments)
{
    return test::RunShell(std::string(TAVIK_DECODE_PATH) + " " + arguments, test::ProgramOptions::ErrorsInOutput());
}

test::ProgramRun RunDecode(const std::string& input, const std::string& args = "")
{
    return RunCommand(args + " " + InputFile(input));
}

TEST(TavikDecodeTest, PrintsEventsAndEchoesAsJsonLines)
{
    // Coordinates are low byte first: E8 03 is 1000, D0 07 is 2000 and 2C 01 is a pressure of 300.
    // In the second line the byte after the first ten adds 1 * 65536 to x, giving 66536. The two
    // identical C0 lines give pen states 3 and 4, so the decoder carries state from line to line
    // and their order matters. The F8 line yields an echo of its last six bytes in place of an
    // event.
    const auto r = RunDecode("02 A0 E8 03 D0 07 2C 01 00 00\n"
                             "07 a1 e8 03 d0 07 2c 01 00 00 01 00\n"
                             "02 C0 00 00 00 00 00 00 00 00\n"
                             "02 C0 00 00 00 00 00 00 00 00\n"
                             "02 F8 02 00 00 00 00 00 00 00 11 22 33 44 55 66\n"
                             "02 F0 00 00 00 00 00 FF\n");
    EXPECT_EQ(r.exitCode, 0);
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
    // With the last two bytes kept, the coordinates would be 65537 and 65538.
    EXPECT_NE(cut.out.find("\"x\":1,\"y\":2"), std::string::npos) << cut.out;
    const auto padded = RunDecode("02 A0 01 00\n", "--length 12");
    EXPECT_NE(padded.out.find("\"penState\":0"), std::string::npos) << padded.out;
    EXPECT_EQ(RunDecode("02 A0\n", "--length 0").exitCode, 1);

    // Reports decoded through a descriptor are cut the same way: 5 bytes hold
    // X but neither the whole of Y nor the pressure.
    std::string descriptor;
    for (std::uint8_t b : SimStandardPenDescriptor()) {
        // Room for two hex digits, the space and the terminating zero.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        descriptor += hex;
    }
    const std::string report = "01 11 10 27 20 4E 00 10 00 00\n"; // tip in range at 10000, 20000, pressure 4096
    const std::string descriptorFile = InputFile(descriptor);
    const auto whole = RunCommand("--descriptor " + descriptorFile + " " + InputFile(report));
    EXPECT_NE(whole.out.find("\"y\":20000,\"pressure\":4096"), std::string::npos) << whole.out;
    const auto cutPen = RunCommand("--length 5 --descriptor " + descriptorFile + " " + InputFile(report));
    // The cut leaves 01 11 10 27 20: X is whole, but of Y only the low byte 20 remains. A field
    // that is not fully there reads as 0, not as the partial value 32.
    EXPECT_NE(cutPen.out.find("\"x\":10000,\"y\":0,\"pressure\":0"), std::string::npos) << cutPen.out;
}

TEST(TavikDecodeTest, BadLineStopsWithItsNumberAfterEarlierLines)
{
    const auto r = RunDecode(
        "No,Time,OriginData\n1   ,10:00:00.1, 02 A1 00 00 00 00 00 00 00 00\nnot hex\n02 A0 00 00 00 00 00 00\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("\"penState\":1"), std::string::npos);
    EXPECT_NE(r.out.find("line 3"), std::string::npos);
    EXPECT_EQ(r.out.find("\"penState\":3"), std::string::npos) << "nothing after the bad line is decoded";
}

} // namespace
} // namespace tavik

namespace tavik {
namespace {

const std::string kPenDown = "02 A1 E8 03 D0 07 2C 01 00 00";
// After kPenDown this gives pen state 3, so finding or missing a 3 in the output tells whether the
// second line was decoded.
const std::string kPenUp = "02 A0 E8 03 D0 07 2C 01 00 00";

TEST(TavikDecodeTest, ReadAndWriteErrorsFailWithAMessage)
{
    const std::string file = InputFile(kPenDown + "\n");
    struct Case {
        std::string arguments;
        std::string message;
    } const cases[] = {
        { file + " >/dev/full", "cannot write the output: No space left on device" },
        { ::testing::TempDir(), "Is a directory" },
        { "- </proc/self/mem", "cannot read standard input" },
        { "/nonexistent/reports.txt", "No such file or directory" },
    };
    for (const auto& c : cases) {
        const auto r = RunCommand(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << ": " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << ": " << r.out;
    }
}

TEST(TavikDecodeTest, CrLfAndCrLfEachEndALine)
{
    const auto expected = RunDecode(kPenDown + "\n" + kPenUp + "\n");
    ASSERT_EQ(expected.exitCode, 0);
    // Makes sure the reference output really holds both events; otherwise two equally incomplete
    // outputs would compare as equal.
    ASSERT_NE(expected.out.find("\"penState\":3"), std::string::npos) << expected.out;
    for (const std::string end : { "\r", "\r\n" }) {
        const auto r = RunDecode(kPenDown + end + kPenUp + end);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, expected.out);
    }
}

TEST(TavikDecodeTest, OverlongLineStopsAfterEarlierOutput)
{
    // Two MiB of digits without a line end exceed the program's line limit, which stops the run
    // before the pen-up line. The messages below print just the first 400 characters of output.
    const auto r = RunDecode(kPenDown + "\n" + std::string(2 * 1024 * 1024, '0') + "\n" + kPenUp + "\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("\"penState\":1"), std::string::npos) << r.out.substr(0, 400);
    EXPECT_NE(r.out.find("line 2 too long"), std::string::npos) << r.out.substr(0, 400);
    EXPECT_EQ(r.out.find("\"penState\":3"), std::string::npos);
}

TEST(TavikDecodeTest, AmbiguousRowIsAnErrorWithItsLineNumber)
{
    const auto r = RunDecode(kPenDown + "\n10     02\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("\"penState\":1"), std::string::npos);
    // The 10 could be a row number or a first byte, and this gets its own message, unlike a line
    // that is plainly not hex.
    EXPECT_NE(r.out.find("line 2 is ambiguous"), std::string::npos) << r.out;
}

} // namespace
} // namespace tavik
