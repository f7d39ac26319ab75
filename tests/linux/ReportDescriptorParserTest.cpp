/*
 * Checks the report lengths that ParseReportDescriptor works out from descriptor bytes, and that
 * it returns nothing for broken input. Text files are read into a Fixture, parsed, and compared
 * with the lengths noted in the same file. Byte lists written out in the tests then cover numbered
 * and unnumbered reports, malformed items and every shortened form of a valid descriptor.
 */
#include "link/platform/linux/ReportDescriptorParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavik {
namespace {

// A length missing from the file stays -1, so it shows up as a mismatch instead of passing as a
// length of 0.
struct Fixture {
    std::string name;
    int input = -1, output = -1, feature = -1;
    std::vector<std::uint8_t> descriptor;
};

Fixture LoadFixture(const std::filesystem::path& file)
{
    Fixture f;
    f.name = file.filename().string();
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        // Lines starting with # are dropped even if they hold a colon, and so are lines without
        // one.
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        std::istringstream values(line.substr(colon + 1));
        if (key == "descriptor") {
            std::string byte;
            // Bytes are hexadecimal and separated by white space, and several descriptor lines add
            // up to one list in file order.
            while (values >> byte)
                f.descriptor.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        } else {
            // A key other than the two named below is stored as the feature length, so a new kind
            // of line needs its own branch.
            int n = -1;
            values >> n;
            (key == "input_report_byte_length"           ? f.input
                    : key == "output_report_byte_length" ? f.output
                                                         : f.feature)
                = n;
        }
    }
    return f;
}

TEST(ReportDescriptorParser, LengthsEqualWhatWindowsReportsForEveryFixture)
{
    const std::filesystem::path dir = std::filesystem::path(TAVIK_TEST_DATA) / "report-descriptors";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;

    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".txt")
            continue;
        const Fixture f = LoadFixture(entry.path());
        // An empty list would point to a misread file, not to the parser, so the test stops before
        // parsing.
        ASSERT_FALSE(f.descriptor.empty()) << f.name;
        const auto summary = ParseReportDescriptor(f.descriptor);
        ASSERT_TRUE(summary) << f.name;
        EXPECT_EQ(summary->caps.inputReportByteLength, f.input) << f.name;
        EXPECT_EQ(summary->caps.outputReportByteLength, f.output) << f.name;
        EXPECT_EQ(summary->caps.featureReportByteLength, f.feature) << f.name;
        ++checked;
    }
    // Without this count, a directory holding no .txt files would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

// Each length is that of the longest report of its kind plus the id byte, not a sum: input is
// max(2, 17) + 1 = 18, output is 2 + 1 = 3. A kind with no report at all gives 0, without the id
// byte.
TEST(ReportDescriptorParser, CountsTheReportIdByteAndRoundsPartialBytesUp)
{
    // Report 2: 8 bits + 3 bits input (2 bytes), 16 bits output; report 7: 17 bytes input.
    const std::vector<std::uint8_t> numbered
        = { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, // vendor page, application collection
              0x85, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x08, 0x95,
              0x02, 0x91, 0x02, 0x85, 0x07, 0x75, 0x08, 0x95, 0x11, 0x81, 0x02, 0xC0 };
    auto s = ParseReportDescriptor(numbered);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->numberedReports);
    EXPECT_EQ(s->caps.inputReportByteLength, 18);
    EXPECT_EQ(s->caps.outputReportByteLength, 3);
    EXPECT_EQ(s->caps.featureReportByteLength, 0);

    // No report ids: the id byte is counted all the same; 12 bits round up to 2 bytes.
    const std::vector<std::uint8_t> plain = { 0xA1, 0x01, 0x75, 0x04, 0x95, 0x03, 0xB1, 0x02, 0xC0 };
    s = ParseReportDescriptor(plain);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->numberedReports);
    // 2 data bytes plus 1 for the id, the same sum as in a numbered report.
    EXPECT_EQ(s->caps.featureReportByteLength, 3);
    EXPECT_EQ(s->caps.inputReportByteLength, 0);
}

TEST(ReportDescriptorParser, RejectsMalformedAndHostileDescriptors)
{
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        { "report size over 256 bits", { 0x76, 0x01, 0x01, 0x95, 0x01, 0x81, 0x02 } },
        { "count that would overflow", { 0x75, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02 } },
        { "reports summing past 16 KiB",
            { 0x75, 0xFF, 0x96, 0x00, 0x30, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02 } },
        { "truncated short item", { 0x75, 0x08, 0x96, 0x01 } },
        { "truncated long item", { 0xFE, 0x10, 0x00, 0x01, 0x02 } },
        { "long item without its header", { 0xFE } },
        { "report id 0", { 0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02 } },
        { "pop without push", { 0xB4 } },
        { "push past the stack", { 0xA4, 0xA4, 0xA4, 0xA4, 0xA4 } },
        { "end collection without collection", { 0xC0 } },
        { "unclosed collection", { 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02 } },
    };
    // Rejection is an empty result, so one check fits every row, and the row's text tells which
    // rule let its input through.
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(ParseReportDescriptor(bytes)) << what;

    // Every truncation of a valid descriptor is either valid or rejected, never read past.
    const std::vector<std::uint8_t> valid
        = { 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x96, 0x04, 0x00, 0x81, 0x02, 0xC0 };
    // The loop stops one short of the full length, which is checked after it; n = 0 tests empty
    // input.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        // A copy of just n bytes, not a view into the whole list, so reading past n leaves the
        // vector's elements instead of landing on the valid bytes that follow, which a memory
        // checker can report.
        std::vector<std::uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
        (void)ParseReportDescriptor(cut);
    }
    EXPECT_TRUE(ParseReportDescriptor(valid));
}

} // namespace
} // namespace tavik
