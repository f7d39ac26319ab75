/*
 * Drives LinuxHidPlatform against a temporary sysfs tree, socket-pair hidraw nodes and a string
 * table, so enumerating, opening and refusing can be checked without hardware. Rig wires these
 * into the platform's options; a test then changes what a node answers or what sysfs holds and
 * asks again. Sysfs and the nodes answer separately, which shows where a value or a refusal came
 * from. Permission complaints go to the rig's diagnostics stream, whose text the tests compare.
 * The last test uses the kernel's own uevent socket instead and skips where there is none.
 */
#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/platform/linux/UeventMonitor.h"
#include "link/platform/sim/SimDescriptors.h"
#include "link/session/TabletSession.h"
#include "tests/linux/LinuxTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <sstream>

namespace tavik {
namespace {

// Members are built top down and destroyed bottom up: sysfs needs the path of dir, and platform
// holds a pointer to diagnostics, so platform must stay declared after it.
struct Rig {
    test::TempDir dir;
    test::FakeSysfs sysfs { dir.Path() };
    std::shared_ptr<test::SocketNodes> nodes = std::make_shared<test::SocketNodes>();
    std::shared_ptr<test::TableStrings> strings = std::make_shared<test::TableStrings>();
    std::ostringstream diagnostics;
    std::unique_ptr<LinuxHidPlatform> platform;

    Rig()
    {
        sysfs.AddUsbDevice("2", "6c1e", "0001", "0100", 5);
        sysfs.AddUsbHidraw("2", 2, "0003:6C1E:0001.0003", 11);
        // The node reports version 0 while sysfs says 0100, so a version of 0x0100 from an opened
        // device can only have come from bcdDevice.
        nodes->SetNode(11, { { 0x6C1E, 0x0001, 0 }, test::TabletDescriptor() });
        LinuxHidPlatformOptions options;
        options.sysfsRoot = dir.Path();
        options.nodes = nodes;
        options.strings = strings;
        options.diagnostics = &diagnostics;
        platform = std::make_unique<LinuxHidPlatform>(options);
    }
};

TEST(LinuxHidPlatform, OpensTheEnumeratedPathWithAttributesAndLengths)
{
    Rig rig;
    const auto interfaces = rig.platform->EnumerateInterfaces();
    ASSERT_EQ(interfaces.size(), 1u);

    // The keypad tool opens the path upper-cased; both forms name the same node.
    for (const std::string& path : { interfaces[0].path, std::string("/DEV/HIDRAW11#VID_6C1E&PID_0001&MI_02") }) {
        auto device = rig.platform->Open(path);
        ASSERT_TRUE(device) << path;
        HidAttributes a;
        HidCaps c;
        ASSERT_TRUE(device->GetAttributes(a));
        ASSERT_TRUE(device->GetCaps(c));
        EXPECT_EQ(a.vendorId, 0x6C1E);
        EXPECT_EQ(a.productId, 0x0001);
        EXPECT_EQ(a.versionNumber, 0x0100);
        EXPECT_EQ(c.inputReportByteLength, 16);
        EXPECT_EQ(c.outputReportByteLength, 16);
        EXPECT_EQ(c.featureReportByteLength, 0);

        std::vector<std::uint8_t> buffer(4);
        // The string table is empty, so the read fails; what counts is the address it was asked
        // for, bus 1 and device 5, as AddUsbDevice wrote them to busnum and devnum.
        EXPECT_FALSE(device->GetIndexedString(3, buffer));
        ASSERT_FALSE(rig.strings->asked.empty());
        EXPECT_EQ(rig.strings->asked.back().busNumber, 1u);
        EXPECT_EQ(rig.strings->asked.back().deviceNumber, 5u);
    }
    EXPECT_EQ(rig.diagnostics.str(), "");
}

TEST(LinuxHidPlatform, RefusesPathsThatNameNoNodeAStaleNodeOrAHostileDescriptor)
{
    Rig rig;
    // Node 11 exists, so "/dev/hidraw11x" would open if trailing characters were ignored.
    // "/dev/hidraw3" is well formed but has no entry in nodes, so OpenNode fails with ENOENT.
    for (const char* path : { "", "/dev/hidraw", "/dev/sda", "/dev/hidraw11x", "/dev/hidraw-1", "/dev/hidraw3" })
        EXPECT_FALSE(rig.platform->Open(path)) << path;

    // hidraw11 was reused by another device since the path was taken.
    rig.nodes->SetNode(11, { { 0x046D, 0xC077, 0 }, test::TabletDescriptor() });
    // Sysfs still lists 6C1E:0001 here; only the ids the opened node reports disagree with the
    // path.
    EXPECT_FALSE(rig.platform->Open("/dev/hidraw11#vid_6c1e&pid_0001&mi_02"));

    // The ids match again, leaving the descriptor as the only reason to refuse: 0x96 announces two
    // data bytes and just one follows.
    rig.nodes->SetNode(11, { { 0x6C1E, 0x0001, 0 }, { 0x75, 0x08, 0x96, 0x01 } }); // truncated item
    EXPECT_FALSE(rig.platform->Open("/dev/hidraw11#vid_6c1e&pid_0001&mi_02"));
}

TEST(LinuxHidPlatform, NamesTheRulesFileOnceWhenATabletCannotBeOpenedForLackOfPermission)
{
    Rig rig;
    rig.nodes->SetNode(11, { { 0x6C1E, 0x0001, 0 }, test::TabletDescriptor(), EACCES });
    rig.nodes->SetNode(4, { { 0x046D, 0xC077, 0 }, test::TabletDescriptor(), EACCES });
    EXPECT_FALSE(rig.platform->Open("/dev/hidraw4#vid_046d&pid_c077&mi_00"));
    EXPECT_EQ(rig.diagnostics.str(), ""); // not ours to complain about

    EXPECT_FALSE(rig.platform->Open("/dev/hidraw11#vid_6c1e&pid_0001&mi_02"));
    // A second refusal must add no text, which the newline count of 1 below checks.
    EXPECT_FALSE(rig.platform->Open("/dev/hidraw11#vid_6c1e&pid_0001&mi_02"));
    const std::string said = rig.diagnostics.str();
    EXPECT_NE(said.find("/dev/hidraw11"), std::string::npos) << said;
    EXPECT_NE(said.find("70-tavik.rules"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(LinuxHidPlatform, AnotherVendorsPenIsFoundFromSysfsAndNamedOnceWhenItsNodeIsClosed)
{
    Rig rig;
    // A pen tablet of another vendor whose node the user may not open; sysfs
    // shows its descriptor to everyone, as the kernel's does.
    rig.sysfs.AddUsbDevice("3", "256c", "006d", "0100", 6);
    const test::fs::path hidDevice = rig.sysfs.UsbDir("3") / "1-3:1.0" / "0003:256C:006D.0004";
    rig.sysfs.AddUsbHidraw("3", 0, "0003:256C:006D.0004", 4);
    // FakeSysfs makes no device link, so the test adds the one that leads from the node back to
    // its HID device directory. AddUsbHidraw has to run first because it creates the directories
    // that the link and the descriptor file go into.
    test::fs::create_directory_symlink(hidDevice, hidDevice / "hidraw" / "hidraw4" / "device");
    const auto descriptor = SimStandardPenDescriptor();
    std::ofstream(hidDevice / "report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
    rig.nodes->SetNode(4, { { 0x256C, 0x006D, 0 }, descriptor, EACCES });
    test::fs::remove(rig.sysfs.Root() / "class" / "hidraw" / "hidraw11"); // the vendor's tablet is not attached

    const std::string pen = "/dev/hidraw4#vid_256c&pid_006d&mi_00";
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(rig.platform->ReadReportDescriptor(pen, read));
    EXPECT_EQ(read, descriptor);
    // SocketNodes counts refused opens too, so 0 means OpenNode was not called at all.
    EXPECT_EQ(rig.nodes->OpenAttempts(4), 0) << "read without opening the node";
    EXPECT_FALSE(rig.platform->ReadReportDescriptor("/dev/hidraw4#vid_046d&pid_c077&mi_00", read)) << "a stale path";

    // The session tries it, says so once, and raises no complaint of the vendor's own.
    auto platform = std::shared_ptr<HidPlatform>(std::move(rig.platform));
    // rig keeps the diagnostics stream that the moved platform still points to; being declared
    // first, it outlives both platform and session.
    TabletSession session(TabletLink::Create(platform));
    std::vector<std::string> notices;
    session.SetNoticeSink([&](const std::string& line) { notices.push_back(line); });
    EXPECT_EQ(session.Start(), -2);
    EXPECT_EQ(session.Start(), -2);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(pen), std::string::npos) << notices[0];
    EXPECT_EQ(rig.diagnostics.str(), "");
}

// The serial number of a tablet without vendor strings: the node's unique id,
// or on kernels that cannot tell it through the node, the HID device's uevent.
TEST(LinuxHidPlatform, APensSerialComesFromItsNodeElseFromItsUevent)
{
    // An empty node answer and no answer differ: "" is final and leaves the uevent's HID_UNIQ
    // unused, while nullopt makes Uniq fail and lets the uevent decide. With neither, the serial
    // is empty and GetDeviceNames still succeeds.
    const struct {
        std::optional<std::string> node;
        bool uevent;
        const char* uniq;
    } cases[] = {
        { "NODE-0001", true, "NODE-0001" },
        { "", true, "" }, // the kernel answers: the device has none
        { std::nullopt, true, "8CH0J61002154" },
        { std::nullopt, false, "" },
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.sysfs.AddUsbDevice("3", "256c", "006d", "0102", 6);
        const test::fs::path hidDevice = rig.sysfs.UsbDir("3") / "1-3:1.0" / "0003:256C:006D.0004";
        rig.sysfs.AddUsbHidraw("3", 0, "0003:256C:006D.0004", 4);
        test::fs::create_directory_symlink(hidDevice, hidDevice / "hidraw" / "hidraw4" / "device");
        if (c.uevent)
            test::WriteText(hidDevice / "uevent",
                "DRIVER=hid-generic\nHID_ID=0003:0000256C:0000006D\nHID_NAME=Other Pen\n"
                "HID_PHYS=usb-0000:00:14.0-3/"
                "input0\nHID_UNIQ=8CH0J61002154\nMODALIAS=hid:b0003g0001v0000256Cp0000006D");
        rig.nodes->SetNode(4, { { 0x256C, 0x006D, 0 }, SimStandardPenDescriptor(), 0, c.node });

        auto device = rig.platform->Open("/dev/hidraw4#vid_256c&pid_006d&mi_00");
        ASSERT_TRUE(device);
        HidDeviceNames names;
        ASSERT_TRUE(device->GetDeviceNames(names));
        EXPECT_EQ(names.uniq, c.uniq) << c.node.value_or("(no answer)") << " " << c.uevent;
        HidAttributes attributes;
        ASSERT_TRUE(device->GetAttributes(attributes));
        EXPECT_EQ(attributes.versionNumber, 0x0102);
    }
}

TEST(LinuxHidPlatform, KernelUeventMonitorOpensAndWakes)
{
    if (!OpenKernelUeventSocket().Valid())
        GTEST_SKIP() << "no NETLINK_KOBJECT_UEVENT socket here";
    std::ostringstream diagnostics;
    LinuxHidPlatformOptions options;
    options.diagnostics = &diagnostics;
    LinuxHidPlatform platform(options);
    auto monitor = platform.OpenHotPlugMonitor();
    // WaitNotice blocks, so it runs on its own thread. Wake may come before that thread starts
    // waiting and must not be lost then, or get() would hang; false means it returned without a
    // notice.
    auto waiting = std::async(std::launch::async, [&] { return monitor->WaitNotice(); });
    monitor->Wake();
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(diagnostics.str(), "");
}

} // namespace
} // namespace tavik
