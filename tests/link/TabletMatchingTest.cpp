/*
 * Checks which device strings are taken for the tablet's pen interface. Tables of ids and paths go
 * straight through the matching functions, and a fake platform then feeds the lookup that picks
 * one path from a list of interfaces. The matchers keep no state between rows, so rows can be
 * added in any order, but in the lookup test the order of the added interfaces matters.
 */
#include "link/vendor/TabletMatching.h"
#include "link/platform/fake/FakeHidPlatform.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(TabletMatching, HardwareIds)
{
    // A row matches with vendor 6C1E or 5543 together with MI_02, in either letter case. Both
    // parts must be found past position 0, so a string that opens with one of them fails.
    const struct {
        const char* id;
        bool matches;
    } cases[] = {
        { "HID\\VID_6C1E&PID_0120&REV_0100&MI_02", true },
        { "hid\\vid_6c1e&pid_0120&rev_0100&mi_02", true },
        { "HID\\VID_6C1E&PID_0120&REV_0100&MI_00", false },
        { "HID\\VID_6C1E&PID_0120&REV_0100&MI_01", false },
        { "HID\\VID_5543&PID_0120&REV_0100&MI_02", true },
        { "HID\\VID_5543&PID_0120&REV_0100&MI_00", false },
        { "VID_6C1E&PID_0120&MI_02", false }, // vendor id at position 0
        { "MI_02&HID\\VID_6C1E", false }, // interface at position 0
        { "HID\\VID_1234&PID_0120&MI_02", false },
        { "HID\\VID_6C1E&PID_0120", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesTabletHardwareId(c.id), c.matches) << c.id;
}

TEST(TabletMatching, HotPlugPaths)
{
    const struct {
        const char* path;
        bool arrival;
        bool removal;
    } cases[] = {
        { "/dev/x/vid_6c1e&pid_0120&mi_02#1", true, true },
        { "/DEV/X/VID_6C1E&PID_0120&MI_02#1", true, true },
        { "/dev/x/vid_5543&pid_0120&mi_02#1", true, true },
        { "/dev/x/vid_6c1e&pid_0120&mi_00#1", false, false },
        { "/dev/x/vid_6c1e&pid_0120&mi_01#1", false, false },
        { "vid_6c1e&mi_02", true, true }, // the vendor id may open a path
        { "mi_02&vid_6c1e", true, false }, // a removal needs the interface after the first character
        { "/dev/x/vid_046d&pid_c52b&mi_02", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesTabletArrivalPath(c.path), c.arrival) << c.path;
        EXPECT_EQ(MatchesTabletRemovalPath(c.path), c.removal) << c.path;
    }
}

TEST(TabletMatching, FindTabletPathTakesTheFirstMatchOnly)
{
    FakeHidPlatform platform;
    // With no interfaces the result is an empty path, which callers must treat as not found.
    EXPECT_EQ(FindTabletPath(platform), "");
    platform.AddInterface("HID\\VID_6C1E&PID_0120&REV_0100&MI_00", "p0");
    platform.AddInterface("HID\\VID_6C1E&PID_0120&REV_0100&MI_02", "p2");
    // This one also ends in MI_02, so it would show up if a later entry replaced the first match.
    platform.AddInterface("HID\\VID_6C1E&PID_0999&REV_0100&MI_02", "other");
    EXPECT_EQ(FindTabletPath(platform), "p2");
}

} // namespace
} // namespace tavik
