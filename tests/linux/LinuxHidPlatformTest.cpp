#include "LinuxHidPlatform.h"
#include "LinuxTestSupport.h"
#include "UeventMonitor.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>

namespace tavik {
namespace {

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
    for (const char* path : { "", "/dev/hidraw", "/dev/sda", "/dev/hidraw11x", "/dev/hidraw-1", "/dev/hidraw3" })
        EXPECT_FALSE(rig.platform->Open(path)) << path;

    // hidraw11 was reused by another device since the path was taken.
    rig.nodes->SetNode(11, { { 0x046D, 0xC077, 0 }, test::TabletDescriptor() });
    EXPECT_FALSE(rig.platform->Open("/dev/hidraw11#vid_6c1e&pid_0001&mi_02"));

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
    EXPECT_FALSE(rig.platform->Open("/dev/hidraw11#vid_6c1e&pid_0001&mi_02"));
    const std::string said = rig.diagnostics.str();
    EXPECT_NE(said.find("/dev/hidraw11"), std::string::npos) << said;
    EXPECT_NE(said.find("70-tavik.rules"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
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
    auto waiting = std::async(std::launch::async, [&] { return monitor->WaitNotice(); });
    monitor->Wake();
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(diagnostics.str(), "");
}

} // namespace
} // namespace tavik
