// The project's udev rule in the VM's udevd (tests/realkernel/run --rules): the
// tablet's hidraw and USB device nodes get the seat tag, another vendor's do not,
// and the nodes keep the kernel's mode, as the rule leaves them.
#include "link/platform/linux/HidrawNames.h"
#include "tests/realkernel/VendorTablet.h"
#include "tests/support/RunProgram.h"

#include <sys/stat.h>

namespace tavik::vmtest {
namespace {

class UdevRuleTest : public RealKernelTest {
protected:
    void SetUp() override
    {
        RealKernelTest::SetUp();
        if (!IsSkipped() && !fs::exists("/run/udev/control"))
            GTEST_SKIP() << "needs udevd (tests/realkernel/run --udevd)";
    }
};

std::string UdevProperties(const std::string& node)
{
    return test::RunProgram({ "/usr/bin/udevadm", "info", "--query=property", "--name=" + node }).out;
}

// udevd has run the rules on the node: its record carries the time it did.
bool Processed(const std::string& node)
{
    return UdevProperties(node).find("USEC_INITIALIZED=") != std::string::npos;
}

std::string HidrawNode(const std::string& path)
{
    return "/dev/hidraw" + std::to_string(HidrawNodeOfPath(path).value_or(9999));
}

TEST_F(UdevRuleTest, TabletNodesTaggedForTheSeatOthersNot)
{
    Emulator other({ "--udc", "dummy_udc.1", "--vid", "256c", "--pid", "006d", "--descriptor",
        "0=" + Data("digitizers/device-001/0b05_179f_0.hid.bin") });
    ASSERT_TRUE(WaitForInterfaces(0x256C, 0x006D, 1));
    Emulator tablet(VendorTabletArgs());
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    // udevadm settle refuses to run in a chroot: wait for each node's own record.
    for (const auto& path : InterfacesOf(0x6C1E, 0x0120))
        ASSERT_TRUE(WaitUntil([&] { return Processed(HidrawNode(path)); })) << path;
    // The other device was plugged first; udevd keeps no record of a node it had
    // nothing to note for, so its being done shows only through the later nodes'.

    for (const auto& path : InterfacesOf(0x6C1E, 0x0120)) {
        const std::string node = HidrawNode(path);
        const std::string properties = UdevProperties(node);
        EXPECT_NE(properties.find("TAGS="), std::string::npos) << node << "\n" << properties;
        EXPECT_NE(properties.find(":uaccess:"), std::string::npos) << node << "\n" << properties;
        struct stat st { };
        ASSERT_EQ(::stat(node.c_str(), &st), 0) << node;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << node;
        EXPECT_EQ(st.st_uid, 0u);
    }
    const std::string otherNode = HidrawNode(InterfacesOf(0x256C, 0x006D).front());
    EXPECT_EQ(UdevProperties(otherNode).find(":uaccess:"), std::string::npos) << UdevProperties(otherNode);

    // The USB device node, through which the identity strings are read.
    std::string usbNode;
    for (const auto& e : fs::directory_iterator("/sys/bus/usb/devices")) {
        if (ReadText(e.path() / "idVendor") == "6c1e\n") {
            char name[32];
            std::snprintf(name, sizeof name, "/dev/bus/usb/%03d/%03d", std::stoi(ReadText(e.path() / "busnum")),
                std::stoi(ReadText(e.path() / "devnum")));
            usbNode = name;
        }
    }
    ASSERT_FALSE(usbNode.empty());
    ASSERT_TRUE(WaitUntil([&] { return Processed(usbNode); })) << usbNode;
    EXPECT_NE(UdevProperties(usbNode).find(":uaccess:"), std::string::npos) << usbNode << "\n"
                                                                            << UdevProperties(usbNode);

    // udevadm test shows the rule file applied to the node.
    const auto node = HidrawNodeOfPath(InterfacesOf(0x6C1E, 0x0120).back());
    const auto test
        = test::RunProgram({ "/usr/bin/udevadm", "test", "/sys/class/hidraw/hidraw" + std::to_string(*node) },
            test::ProgramOptions::ErrorsInOutput());
    EXPECT_EQ(test.exitCode, 0) << test.out;
    EXPECT_NE(test.out.find("70-tavik.rules"), std::string::npos) << test.out;
}

} // namespace
} // namespace tavik::vmtest
