// Every descriptor of tests/data/digitizers parsed from its bytes, checked
// against the independent item-by-item text decode beside it: the pen and pad
// fields' report ids, bit offsets, sizes and logical ranges must agree.
#include "link/hid/DigitizerMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavik {
namespace {

namespace fs = std::filesystem;

// One field as the text decode describes it. The offset counts bits from the start of the report,
// with the report id byte included when there is one.
struct Expected {
    int report = 0;
    std::string role;
    std::uint32_t offset = 0;
    int size = 0;
    std::int64_t logicalMin = 0, logicalMax = 0;
};

// Cuts the line at the first semicolon, then drops trailing spaces, commas and carriage returns,
// then leading spaces: "  Usage (Pen),  ; note" becomes "Usage (Pen)". A line holding nothing else
// comes back empty and the caller skips it.
std::string Trim(std::string s)
{
    const auto semicolon = s.find(';');
    if (semicolon != std::string::npos)
        s.erase(semicolon);
    while (!s.empty() && (s.back() == ' ' || s.back() == ',' || s.back() == '\r'))
        s.pop_back();
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// "1Fh" -> 0x1F; nullopt for a name.
std::optional<std::uint32_t> HexArg(const std::string& a)
{
    // The suffix alone does not make a number: "Tip Switch" also ends in h and is turned down
    // below, at its first letter. Digits above 9 must be upper case.
    if (a.size() < 2 || a.back() != 'h')
        return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        const char c = a[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// The text decoder's names for the pages and usages this test needs.
std::uint32_t PageOf(const std::string& a)
{
    static const std::map<std::string, std::uint32_t> pages = { { "Desktop", 0x01 }, { "Keyboard", 0x07 },
        { "LED", 0x08 }, { "Button", 0x09 }, { "Ordinal", 0x0A }, { "Consumer", 0x0C }, { "Digitizer", 0x0D } };
    if (auto hex = HexArg(a))
        return *hex;
    const auto it = pages.find(a);
    // An unknown page name gets a number that no entry of the role table uses, so its fields are
    // left out instead of stopping the walk.
    return it == pages.end() ? 0xFFFE : it->second;
}

// The same name can only be resolved together with its page, so the page in force at the Usage
// line must be passed in. An argument already written in hex is taken as it is.
std::uint32_t UsageIdOf(std::uint32_t page, const std::string& a)
{
    static const std::map<std::string, std::uint32_t> desktop
        = { { "X", 0x30 }, { "Y", 0x31 }, { "Wheel", 0x38 }, { "Mouse", 0x02 }, { "Pointer", 0x01 } };
    static const std::map<std::string, std::uint32_t> digitizer = { { "Digitizer", 0x01 }, { "Pen", 0x02 },
        { "Touchscreen", 0x04 }, { "Touchpad", 0x05 }, { "Stylus", 0x20 }, { "Puck", 0x21 }, { "Finger", 0x22 },
        { "Tip Pressure", 0x30 }, { "In Range", 0x32 }, { "Battery Strength", 0x3B }, { "Invert", 0x3C },
        { "X Tilt", 0x3D }, { "Y Tilt", 0x3E }, { "Twist", 0x41 }, { "Tip Switch", 0x42 }, { "Barrel Switch", 0x44 },
        { "Eraser", 0x45 }, { "Scan Time", 0x56 }, { "Secondary Barrel Switch", 0x5A },
        { "Transducer Serial Number", 0x5B }, { "Tablet Function Keys", 0x39 } };
    if (auto hex = HexArg(a))
        return *hex;
    const auto& names = page == 0x01 ? desktop : page == 0x0D ? digitizer : desktop;
    const auto it = names.find(a);
    // For pages other than 0x01 and 0x0D the desktop table was only a stand-by to search. The page
    // test discards any hit there, so "Wheel" on page 0x0C gives 0xFFFF and not 0x38.
    return it == names.end() || (page != 0x01 && page != 0x0D) ? 0xFFFF : it->second;
}

// Looks up page and id joined as page << 16 | id, so page 0x0D with id 0x30 is 0xD0030,
// "pressure". Page 0xFF0D is folded into 0x0D first and shares its entries. An empty result means
// the field has no role here and the caller passes over it; button id 0 ends up that way too.
std::string RoleOf(std::uint32_t page, std::uint32_t id)
{
    if (page == 0xFF0D)
        page = 0x0D;
    if (page == 0x09 && id != 0)
        return "button";
    static const std::map<std::uint32_t, std::string> roles
        = { { 0x10030, "x" }, { 0x10031, "y" }, { 0x10038, "wheel" }, { 0xD0030, "pressure" }, { 0xD0042, "tip" },
              { 0xD0032, "inRange" }, { 0xD0044, "barrel1" }, { 0xD005A, "barrel2" }, { 0xD0045, "eraser" },
              { 0xD003C, "invert" }, { 0xD003D, "tiltX" }, { 0xD003E, "tiltY" }, { 0xD0041, "twist" },
              { 0xD0056, "scanTime" }, { 0xD005B, "serial" }, { 0xD003B, "battery" } };
    const auto it = roles.find(page << 16 | id);
    return it == roles.end() ? std::string() : it->second;
}

// Walks the text decode as a descriptor parser would and lists the fields a
// pen tester reads: variable inputs in a Pen/Digitizer application (outside
// finger collections), and buttons and wheel in Tablet Function Keys.
std::vector<Expected> ExpectedFromText(const fs::path& file)
{
    // The values that stay in force from one item to the next until they are set again. They are
    // kept in one struct so that Push and Pop can save and restore them together.
    struct Globals {
        std::uint32_t page = 0;
        std::int64_t logicalMin = 0, logicalMax = 0;
        int size = 0, count = 0, report = 0;
    };
    struct Collection {
        std::uint32_t page, id;
        bool application;
    };
    Globals g;
    std::vector<Globals> stack;
    // Usages collected since the last main item, each stored with the page that was current when
    // it was read.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> usages;
    std::uint32_t usageMin = 0;
    bool haveUsageMin = false;
    std::vector<Collection> open;
    // Input bits used so far, per report id. Reports may be interleaved in a descriptor, so each
    // id needs its own count; a new id starts at 0.
    std::map<int, std::uint32_t> inputBits;
    std::vector<Expected> out;

    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty())
            continue;
        const auto paren = line.find(" (");
        const std::string name = paren == std::string::npos ? line : line.substr(0, paren);
        // Takes the text between " (" and the closing parenthesis. For "Report Size (8)" the
        // length is 15 and paren is 11, so one character is taken from index 13: "8".
        const std::string arg = paren == std::string::npos ? "" : line.substr(paren + 2, line.size() - paren - 3);
        // Converted only on demand: std::stoll throws on an argument such as "Pen", so this may be
        // called only in the branches whose argument is a number.
        const auto number = [&] { return std::stoll(arg); };

        if (name == "Usage Page")
            g.page = PageOf(arg);
        else if (name == "Usage")
            usages.emplace_back(g.page, UsageIdOf(g.page, arg));
        else if (name == "Usage Minimum") {
            const auto min = HexArg(arg);
            haveUsageMin = min.has_value();
            usageMin = min.value_or(0);
        } else if (name == "Usage Maximum") {
            const auto max = HexArg(arg);
            // A range stands for one usage per id, so 1 to 4 adds four usages. The cap bounds the
            // list and also ends the loop for a maximum of 0xFFFFFFFF, which id could never
            // exceed. If either end is not a hex number, a single usage without a role takes the
            // range's place.
            if (haveUsageMin && max)
                for (auto id = usageMin; id <= *max && usages.size() < 12288; ++id)
                    usages.emplace_back(g.page, id);
            else
                usages.emplace_back(0xFFFE, 0xFFFF);
        } else if (name == "Logical Minimum")
            g.logicalMin = number();
        else if (name == "Logical Maximum")
            g.logicalMax = number();
        else if (name == "Report Size")
            g.size = static_cast<int>(number());
        else if (name == "Report Count")
            g.count = static_cast<int>(number());
        else if (name == "Report ID")
            g.report = static_cast<int>(number());
        else if (name == "Push")
            stack.push_back(g);
        else if (name == "Pop") {
            g = stack.back();
            stack.pop_back();
        } else if (name == "Collection") {
            // A collection is identified by the first usage pending before it, or by 0,0 if there
            // is none. Page 0xFF0D is folded into 0x0D here so that the tests on open collections
            // need to know only one page.
            const auto usage = usages.empty() ? std::pair<std::uint32_t, std::uint32_t> { 0, 0 } : usages.front();
            open.push_back({ usage.first == 0xFF0D ? 0x0D : usage.first, usage.second, arg == "Application" });
        } else if (name == "End Collection")
            open.pop_back();
        else if (name == "Input") {
            auto& bits = inputBits[g.report];
            // A numbered report begins with its id byte, hence the 8 bits. With report 2, a first
            // field of four 1-bit values starts at bit 8 and the next field at bit 12.
            const std::uint32_t start = bits + (g.report ? 8 : 0);
            // The count moves on before any filtering, because padding and fields without a role
            // still take up room in the report.
            bits += static_cast<std::uint32_t>(g.size * g.count);
            bool pen = false, pad = false, finger = false, seenApplication = false;
            // Goes from the innermost collection outwards. A pad or finger collection counts at
            // any depth, but only the nearest application collection decides whether the field
            // belongs to a pen.
            for (auto c = open.rbegin(); c != open.rend(); ++c) {
                pad = pad || (c->page == 0x0D && c->id == 0x39);
                finger = finger || (c->page == 0x0D && c->id == 0x22);
                if (c->application && !seenApplication) {
                    seenApplication = true;
                    pen = c->page == 0x0D && (c->id == 0x01 || c->id == 0x02);
                }
            }
            const bool variable = arg.find("Variable") != std::string::npos;
            const bool constant = arg.find("Constant") != std::string::npos;
            if (variable && !constant && !finger && (pen || pad)) {
                for (int v = 0; v < g.count && !usages.empty(); ++v) {
                    // When there are more values than usages, the last usage covers the rest: with
                    // 3 usages, the fourth value (v = 3) uses index 2.
                    const auto& u = usages[std::min<std::size_t>(static_cast<std::size_t>(v), usages.size() - 1)];
                    const std::string role = RoleOf(u.first, u.second);
                    // Inside a pad that is not also in a pen application, only buttons and the
                    // wheel count. Skipping a value does not shift those after it, since offsets
                    // are computed from v.
                    if (role.empty() || (!pen && role != "button" && role != "wheel"))
                        continue;
                    out.push_back({ g.report, role, start + static_cast<std::uint32_t>(v * g.size), g.size,
                        g.logicalMin, g.logicalMax });
                }
            }
        }
        if (name == "Input" || name == "Output" || name == "Feature" || name == "Collection"
            || name == "End Collection") {
            // Usages apply to one main item only. Left in place, they would be attached to the
            // next field or collection as well; the globals are kept on purpose.
            usages.clear();
            haveUsageMin = false;
        }
    }
    return out;
}

// The text prints every value as signed by its item size; a maximum read as
// unsigned (minimum not negative) then shows as negative there.
bool SameMaximum(std::int64_t parsed, std::int64_t text, std::int64_t min)
{
    if (parsed == text)
        return true;
    // With a negative minimum the maximum is signed in both readings, so only an exact match will
    // do.
    if (min < 0 || text >= 0)
        return false;
    // Undoes the sign for each item size: a one-byte FF is printed as -1 and parsed as 255, which
    // is -1 + 256.
    for (int bits : { 8, 16, 32 })
        if (parsed == text + (std::int64_t { 1 } << bits))
            return true;
    return false;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators hand over each byte unchanged, while formatted reading would skip
    // bytes that look like white space.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(DigitizerFixtures, PenFieldsAgreeWithTheTextDecodeOfEveryDescriptor)
{
    const fs::path dir = fs::path(TAVIK_TEST_DATA) / "digitizers";
    int descriptors = 0, compared = 0, fields = 0;
    std::map<std::string, bool> devicesWithPen;
    // The order of a directory walk is unspecified, so results are gathered only in counters and
    // in a map keyed by directory name.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const auto path = entry.path();
        if (path.extension() != ".bin")
            continue;
        ++descriptors;
        const std::string where = path.parent_path().filename().string() + "/" + path.filename().string();
        ReportDescriptor d;
        const auto parse = ParseHidReportDescriptor(ReadBytes(path), d);
        // Every shipping descriptor is read; none is refused.
        ASSERT_EQ(parse.error, DescriptorError::None) << where << ": " << DescribeDescriptorError(parse.error);
        const auto map = MapDigitizer(d);
        // The parent directory stands for the device. A new entry starts as false and turns true
        // once one of the device's descriptors has a pen.
        devicesWithPen[path.parent_path().filename().string()] |= map.HasPen();

        auto text = path;
        text.replace_extension(".txt");
        // A descriptor without a text decode has still been parsed and counted; only the
        // comparison is left out.
        if (!fs::exists(text))
            continue;
        ++compared;
        const auto expected = ExpectedFromText(text);
        // Fields are compared by position, so both sides must list them in descriptor order. A
        // different count ends the test here, before the loop could index past the shorter list.
        ASSERT_EQ(map.fields.size(), expected.size()) << where;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& got = map.fields[i].location;
            const auto& want = expected[i];
            SCOPED_TRACE(where + " field " + std::to_string(i) + " " + want.role);
            EXPECT_EQ(DigitizerRoleName(map.fields[i].role), want.role);
            EXPECT_EQ(got.reportId, want.report);
            EXPECT_EQ(got.bitOffset, want.offset);
            EXPECT_EQ(got.size, want.size);
            EXPECT_EQ(got.logicalMin, want.logicalMin);
            EXPECT_TRUE(SameMaximum(got.logicalMax, want.logicalMax, want.logicalMin))
                << got.logicalMax << " vs " << want.logicalMax;
        }
        fields += static_cast<int>(expected.size());
    }
    int pens = 0;
    for (const auto& [device, hasPen] : devicesWithPen)
        pens += hasPen;
    // The exact totals make the test fail if fixtures go missing or are not found. They imply 9
    // descriptors without a text decode and 13 devices without a pen; adding test data means
    // updating these numbers.
    EXPECT_EQ(descriptors, 616);
    EXPECT_EQ(compared, 607);
    EXPECT_EQ(devicesWithPen.size(), 288u);
    EXPECT_EQ(pens, 275); // Pen or Digitizer applications, the vendor pen page included
    std::cout << descriptors << " descriptors parsed, " << compared << " compared with their text decode, " << fields
              << " role fields, " << pens << " devices with a pen collection\n";
}

} // namespace
} // namespace tavik
