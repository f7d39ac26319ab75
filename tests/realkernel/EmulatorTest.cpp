// The emulator itself, as the kernel sees it: feature reports answered as the data
// says and unknown ones refused, strings by index with the rest refused.
#include "link/platform/linux/HidrawNames.h"
#include "tests/realkernel/VmTestSupport.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace tavik::vmtest {
namespace {

class EmulatorTest : public RealKernelTest { };

TEST_F(EmulatorTest, FeaturesAndStringsAnsweredAsGivenOthersRefused)
{
    // A device with 33-byte feature reports 0xD0..0xD9 and a few more.
    std::string feature = "d0";
    for (int i = 1; i < 33; ++i)
        feature += i % 2 ? "a5" : "5a";
    Emulator device(
        { "--vid", "1209", "--pid", "7c00", "--descriptor", "0=" + Data("report-descriptors/17CC_1130_0000_FF01.txt"),
            "--feature", "0=" + feature, "--string", "7=Seven" });
    ASSERT_TRUE(WaitForInterfaces(0x1209, 0x7C00, 1)) << device.Log();
    const std::string path = InterfacesOf(0x1209, 0x7C00).front();
    UniqueFd fd(::open(("/dev/hidraw" + std::to_string(*HidrawNodeOfPath(path))).c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());

    std::array<std::uint8_t, 33> answer {};
    answer[0] = 0xD0;
    ASSERT_EQ(::ioctl(fd.Get(), HIDIOCGFEATURE(answer.size()), answer.data()), 33);
    EXPECT_EQ(answer[1], 0xA5);
    EXPECT_EQ(answer[2], 0x5A);
    EXPECT_TRUE(device.WaitLine("feature-get 0 208"));
    answer.fill(0);
    answer[0] = 0xD1; // declared by the descriptor, not given an answer
    errno = 0;
    EXPECT_LT(::ioctl(fd.Get(), HIDIOCGFEATURE(answer.size()), answer.data()), 0);
    EXPECT_EQ(errno, EPIPE);

    LinuxHidPlatform platform;
    auto handle = platform.Open(path);
    ASSERT_TRUE(handle);
    std::array<std::uint8_t, 64> text {};
    ASSERT_TRUE(handle->GetIndexedString(7, text));
    EXPECT_EQ(std::string(text.begin(), text.begin() + 10), std::string("S\0e\0v\0e\0n\0", 10));
    EXPECT_FALSE(handle->GetIndexedString(8, text));
    EXPECT_TRUE(device.WaitLine("string 8 refused")) << device.Log();
}

} // namespace
} // namespace tavik::vmtest
