/*
 * Builds a fake sysfs tree in a temporary directory and checks which hidraw nodes are found there,
 * in what order, and under which hardware id and path. The same tree yields the device path for a
 * hot-plug message, which holds enumeration and the uevent parser to one spelling of the interface
 * path. A second test uses missing and odd trees, where a bad node is left out without losing the
 * other.
 */
#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/platform/linux/UeventParser.h"
#include "tests/linux/LinuxTestSupport.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

using test::FakeSysfs;

// A tablet (three interfaces), the keypad, a USB mouse, a Bluetooth and an I2C device.
struct Machine {
    // Must stay above sysfs, which is built from its path; members are initialised in the order
    // they are declared.
    test::TempDir dir;
    FakeSysfs sysfs { dir.Path() };
    std::string tabletVendorDevpath;

    Machine()
    {
        sysfs.AddUsbDevice("2", "6c1e", "0001", "0100", 5);
        sysfs.AddUsbHidraw("2", 0, "0003:6C1E:0001.0001", 0);
        sysfs.AddUsbHidraw("2", 1, "0003:6C1E:0001.0002", 1);
        // Kept for the hot-plug check. As hidraw11 this node has the highest number, so it is the
        // last expected entry.
        tabletVendorDevpath = sysfs.AddUsbHidraw("2", 2, "0003:6C1E:0001.0003", 11);
        sysfs.AddUsbDevice("3.4", "6c1e", "0201", "0200", 7);
        sysfs.AddUsbHidraw("3.4", 1, "0003:6C1E:0201.0005", 3);
        sysfs.AddUsbDevice("1", "046d", "c077", "7200", 2);
        sysfs.AddUsbHidraw("1", 0, "0003:046D:C077.0004", 10);
        sysfs.AddHidraw(sysfs.UsbDir("4") / "1-4:1.0/bluetooth/hci0/hci0:256/0005:046D:B010.0007", 4);
        sysfs.AddHidraw(dir.Path() / "devices/platform/AMDI0010:00/i2c-0/i2c-ELAN0001:00/0018:04F3:3140.0008", 5);
    }
};

TEST(SysfsEnumeration, NamesEveryNodeInNodeOrderWithTheIdsOfItsDevice)
{
    Machine m;
    LinuxHidPlatformOptions options;
    options.sysfsRoot = m.dir.Path();
    LinuxHidPlatform platform(options);

    // Order is by node number, not by text or by when a node was added: 10 and 11 come after 5.
    // REV and MI appear for USB interfaces alone. The Bluetooth node lies below a USB port
    // directory, yet takes its ids from its own 0005:046D:B010 directory.
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "HID\\VID_6C1E&PID_0001&REV_0100&MI_00", "/dev/hidraw0#vid_6c1e&pid_0001&mi_00" },
        { "HID\\VID_6C1E&PID_0001&REV_0100&MI_01", "/dev/hidraw1#vid_6c1e&pid_0001&mi_01" },
        { "HID\\VID_6C1E&PID_0201&REV_0200&MI_01", "/dev/hidraw3#vid_6c1e&pid_0201&mi_01" },
        { "HID\\VID_046D&PID_B010", "/dev/hidraw4#vid_046d&pid_b010" },
        { "HID\\VID_04F3&PID_3140", "/dev/hidraw5#vid_04f3&pid_3140" },
        { "HID\\VID_046D&PID_C077&REV_7200&MI_00", "/dev/hidraw10#vid_046d&pid_c077&mi_00" },
        { "HID\\VID_6C1E&PID_0001&REV_0100&MI_02", "/dev/hidraw11#vid_6c1e&pid_0001&mi_02" },
    };
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& i : platform.EnumerateInterfaces())
        found.emplace_back(i.hardwareId, i.path);
    EXPECT_EQ(found, expected);

    // A hot-plug notice names the vendor interface exactly as enumeration does.
    const std::string add = test::Uevent("add", m.tabletVendorDevpath, "hidraw");
    const auto notice = ParseUevent(add);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->path, expected.back().second);
}

TEST(SysfsEnumeration, MissingOrOddTreesGiveNothingRatherThanFail)
{
    test::TempDir dir;
    SysfsHidrawTree empty(dir.Path() / "absent");
    EXPECT_TRUE(empty.Enumerate().empty());

    FakeSysfs sysfs(dir.Path());
    sysfs.AddHidraw(dir.Path() / "devices/virtual/misc/not-a-hid-device", 1); // unparsable parent
    sysfs.AddHidraw(dir.Path() / "devices/virtual/misc/uhid/0003:1234:5678.0009", 2); // USB bus, no USB parent
    const auto entries = SysfsHidrawTree(dir.Path()).Enumerate();
    // The node with the unparsable parent is skipped. The other keeps the ids from its directory
    // name, without REV or MI, as no USB device stands above it.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hardwareId, "HID\\VID_1234&PID_5678");
    EXPECT_FALSE(entries[0].usbDevice);
}

} // namespace
} // namespace tavik
