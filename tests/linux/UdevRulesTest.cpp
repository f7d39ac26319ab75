// The shipped udev rules grant what Tavik needs and nothing that lets a seat
// user's processes inject input into other programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavik {
namespace {

// Reads the packaged rules file itself and keeps each line that is neither empty nor a comment as
// one rule.
std::vector<std::string> ActiveRules()
{
    std::ifstream in(std::filesystem::path(TAVIK_TEST_DATA) / "../../packaging/70-tavik.rules");
    // An ASSERT cannot be used in a function that returns a value. With no file the list is empty,
    // and the counts in the test fail as well.
    EXPECT_TRUE(in) << "rules file not found";
    std::vector<std::string> rules;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            rules.push_back(line);
    return rules;
}

bool Has(const std::string& rule, const char* text)
{
    return rule.find(text) != std::string::npos;
}

TEST(UdevRules, NoUinputAccessByDefaultAndTabletNodesKept)
{
    int hidraw = 0;
    int usb = 0;
    for (const auto& rule : ActiveRules()) {
        SCOPED_TRACE(rule);
        EXPECT_FALSE(Has(rule, "uinput"));
        EXPECT_FALSE(Has(rule, "MODE=")) << "access goes to the seat user only";
        EXPECT_TRUE(Has(rule, "ATTR{idVendor}==") || Has(rule, "ATTRS{idVendor}==")) << "only the tablet's vendors";
        // A rule counts when both texts are in it, as true adds 1.
        hidraw += Has(rule, "SUBSYSTEM==\"hidraw\"") && Has(rule, "TAG+=\"uaccess\"");
        usb += Has(rule, "SUBSYSTEM==\"usb\"") && Has(rule, "ENV{DEVTYPE}==\"usb_device\"");
    }
    // The loop also passes when there are no rules, so these totals show that the needed ones are
    // present.
    EXPECT_EQ(hidraw, 2);
    EXPECT_EQ(usb, 2);
}

} // namespace
} // namespace tavik
