/*
 * Checks what a device reports about itself, through both the simulated and the Linux platform.
 * The first test parses each simulated device's report descriptor and compares the lengths found
 * there with those the device claims. The second builds a fake sysfs tree with one USB hidraw
 * node, enumerates it, opens the path it gets and reads back the descriptor and names.
 */
#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/platform/linux/ReportDescriptorParser.h"
#include "link/platform/sim/SimHidPlatform.h"
#include "tests/linux/LinuxTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavik {
namespace {

// The simulated devices' descriptors declare exactly the report lengths the
// devices use, counted as the Linux backend counts them for a real device.
TEST(SimulatedDescriptors, DeclareTheLengthsTheDevicesUse)
{
    // 300 needs more than one byte to express, so it also covers lengths above 255.
    for (std::uint16_t input : { 10, 12, 16, 300 }) {
        SimTabletConfig config;
        config.inputReportLength = input;
        SimHidPlatform platform(config);
        for (const auto& info : platform.EnumerateInterfaces()) {
            auto device = platform.Open(info.path);
            ASSERT_TRUE(device) << info.path;
            std::vector<std::uint8_t> descriptor;
            ASSERT_TRUE(device->GetReportDescriptor(descriptor)) << info.path;
            const auto summary = ParseReportDescriptor(descriptor);
            ASSERT_TRUE(summary) << info.path;
            HidCaps caps;
            ASSERT_TRUE(device->GetCaps(caps));
            EXPECT_EQ(summary->caps.inputReportByteLength, caps.inputReportByteLength) << info.path;
            EXPECT_EQ(summary->caps.outputReportByteLength, caps.outputReportByteLength) << info.path;
            // With numbered reports the id byte is part of each report and so of the lengths
            // compared above.
            EXPECT_TRUE(summary->numberedReports);
            HidDeviceNames names;
            ASSERT_TRUE(device->GetDeviceNames(names));
            EXPECT_FALSE(names.name.empty());
            EXPECT_NE(names.physicalPath.find("/input"), std::string::npos);
        }
    }
}

TEST(LinuxHidPlatform, KeepsTheDescriptorAndComposesAPhysicalPathWhenTheNodeNamesNone)
{
    test::TempDir dir;
    test::FakeSysfs sysfs { dir.Path() };
    auto nodes = std::make_shared<test::SocketNodes>();
    sysfs.AddUsbDevice("2", "6c1e", "0001", "0100", 5);
    sysfs.AddUsbHidraw("2", 2, "0003:6C1E:0001.0003", 11);
    nodes->SetNode(11, { { 0x6C1E, 0x0001, 0 }, test::TabletDescriptor() });
    // Declared before the platform, which holds a pointer to it, so that it is destroyed after the
    // platform.
    std::ostringstream diagnostics;
    LinuxHidPlatformOptions options;
    // The sysfs root, the nodes and the string reader are all replaced, so the test needs no
    // hardware.
    options.sysfsRoot = dir.Path();
    options.nodes = nodes;
    options.strings = std::make_shared<test::TableStrings>();
    options.diagnostics = &diagnostics;
    LinuxHidPlatform platform(options);

    const auto interfaces = platform.EnumerateInterfaces();
    ASSERT_EQ(interfaces.size(), 1u);
    auto device = platform.Open(interfaces[0].path);
    ASSERT_TRUE(device);
    std::vector<std::uint8_t> descriptor;
    ASSERT_TRUE(device->GetReportDescriptor(descriptor));
    EXPECT_EQ(descriptor, test::TabletDescriptor());
    HidDeviceNames names;
    ASSERT_TRUE(device->GetDeviceNames(names));
    // 3 is the Linux bus number for USB.
    EXPECT_EQ(names.bus, 3u);
    // The node gives no physical path of its own, so one is built, with hidraw11 from the node
    // number used above.
    EXPECT_EQ(names.physicalPath, "tavik-dev-hidraw11/input2");
}

} // namespace
} // namespace tavik
