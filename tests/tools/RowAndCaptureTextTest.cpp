// The exact texts of rows and capture lines, without any window.
#include "tools/CaptureLine.h"
#include "tools/RowText.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

// The number is padded on the right to four characters, and a longer one is kept whole.
TEST(RowText, NumberTimeAndDataAsTheFileShowsThem)
{
    EXPECT_EQ(FormatRowNumber(1), "1   ");
    EXPECT_EQ(FormatRowNumber(42), "42  ");
    EXPECT_EQ(FormatRowNumber(2001), "2001");
    EXPECT_EQ(FormatRowNumber(12345), "12345");

    struct Case {
        RowTime time;
        const char* text;
    };
    // Hours, minutes and seconds take two digits, but the last field is written without leading
    // zeros. 5 gives ".5" and 50 gives ".50", so the part after the dot is a plain count, not a
    // decimal fraction.
    for (const Case& c : { Case { { 9, 5, 3, 5 }, "09:05:03.5" }, Case { { 9, 5, 3, 50 }, "09:05:03.50" },
             Case { { 23, 59, 59, 500 }, "23:59:59.500" }, Case { { 0, 0, 0, 0 }, "00:00:00.0" } })
        EXPECT_EQ(FormatRowTime(c.time), c.text);

    const std::vector<std::uint8_t> bytes { 0x02, 0xA0, 0x00 };
    // Each byte becomes a space and two upper-case hex digits, three characters per byte, so the
    // text starts with a space.
    EXPECT_EQ(FormatRowData(bytes.data(), bytes.size()), " 02 A0 00");
    const std::vector<std::uint8_t> all { 0x08, 0x80, 0x1F, 0xFF, 0xab };
    EXPECT_EQ(FormatRowData(all.data(), all.size()), " 08 80 1F FF AB");
    EXPECT_EQ(FormatRowData(nullptr, 0), "");
}

TEST(CaptureLine, OneRowExampleInBothForms)
{
    const ColumnShown all { true, true, true };
    const ColumnTexts row { "1   ", "09:05:03.7", " 08 80" };

    const auto header = FormatCaptureLine(kColumnTitles, all, kCaptureText);
    ASSERT_TRUE(header);
    // The text form pads the columns to 6, 16 and 36 characters, 58 before the line end. Titles
    // pass through the same function as rows, which keeps headings above their values.
    EXPECT_EQ(*header, "No    Time            OriginData                          \r\n");
    EXPECT_EQ(header->size(), 58u + 2u);
    EXPECT_EQ(
        *FormatCaptureLine(row, all, kCaptureText), "1     09:05:03.7       08 80" + std::string(30, ' ') + "\r\n");

    EXPECT_EQ(*FormatCaptureLine(kColumnTitles, all, kCaptureCsv), "No,Time,OriginData\r\n");
    // CSV adds no padding of its own, but the blanks already in the row texts stay: three after
    // the number and one before the data.
    EXPECT_EQ(*FormatCaptureLine(row, all, kCaptureCsv), "1   ,09:05:03.7, 08 80\r\n");
}

TEST(CaptureLine, OnlyShownColumnsAndNothingCut)
{
    const ColumnTexts row { "7   ", "10:00:00.123", " 02" };
    struct Case {
        ColumnShown shown;
        const char* csv;
        const char* text;
    };
    // A hidden column takes its padding and its comma with it, so no empty cell is left. With all
    // three hidden only the line end remains.
    for (const Case& c : {
             Case { { false, true, true }, "10:00:00.123, 02\r\n",
                 "10:00:00.123     02                                 \r\n" },
             Case { { true, false, true }, "7   , 02\r\n", "7      02                                 \r\n" },
             Case { { true, true, false }, "7   ,10:00:00.123\r\n", "7     10:00:00.123    \r\n" },
             Case { { false, false, false }, "\r\n", "\r\n" },
         }) {
        EXPECT_EQ(*FormatCaptureLine(row, c.shown, kCaptureCsv), c.csv);
        EXPECT_EQ(*FormatCaptureLine(row, c.shown, kCaptureText), c.text);
    }

    // A 64-byte report's data text is written whole and unpadded.
    const std::string data(192, 'x');
    // 192 is 64 bytes at three characters each. The column widths are minimums, so text beyond 36
    // characters pushes the line end out.
    const auto line = FormatCaptureLine({ "1   ", "09:05:03.7", data }, { true, true, true }, kCaptureText);
    EXPECT_EQ(*line, "1     09:05:03.7      " + data + "\r\n");

    // A form other than the two known ones yields no line at all, so callers must test the result
    // before using it.
    EXPECT_FALSE(FormatCaptureLine(row, { true, true, true }, 2));
    EXPECT_FALSE(FormatCaptureLine(row, { true, true, true }, -1));
}

TEST(CaptureLine, DefaultFileNames)
{
    EXPECT_EQ(DefaultCaptureFileName(kCaptureText), "output.txt");
    EXPECT_EQ(DefaultCaptureFileName(kCaptureCsv), "output.csv");
    // An unknown form still gets a usable name, just without an extension.
    EXPECT_EQ(DefaultCaptureFileName(5), "output");
}

} // namespace
} // namespace tavik
