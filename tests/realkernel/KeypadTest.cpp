// The companion keypad on a real USB bus: found as its own device beside nothing
// else of the vendor, opened through the Linux backend, started with its start
// report, and its keys arriving in the keypad session the keypad tool runs on.
#include "link/keypad/KeypadReader.h"
#include "link/keypad/KeypadSession.h"
#include "tests/realkernel/VmTestSupport.h"

namespace tavik::vmtest {
namespace {

class KeypadTest : public RealKernelTest { };

// Its key report: id 1, byte 2 set while a key is held, byte 3 + k for key k.
std::string KeyLine(double seconds, int key)
{
    std::string line;
    char time[32];
    std::snprintf(time, sizeof time, "E: %.6f 16 01 00", seconds);
    line = time;
    line += key ? " 01" : " 00";
    for (int i = 3; i < 16; ++i)
        line += i == key ? " 01" : " 00";
    return line;
}

TEST_F(KeypadTest, KeysArriveInTheKeypadSession)
{
    Scratch scratch;
    const std::vector<int> keys = { 3, 5, 9, 15 };
    {
        std::ofstream out(scratch / "keypad.hid");
        out << "D: 0\n"
               "R: 31 06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 85 01 95 0f 09 01 81 02 85 03 95 07 09 02 91 02 c0\n"
               "N: Tavik Keypad\nP: usb-emulated/input1\nI: 3 6c1e 0201\n";
        double t = 0.2;
        for (int key : keys) {
            out << KeyLine(t, key) << "\n" << KeyLine(t + 0.1, 0) << "\n";
            t += 0.2;
        }
    }
    Emulator keypad({ "--descriptor", "0=" + Data("report-descriptors/046D_C52F_0001_000C.txt"), "--recording",
        scratch / "keypad.hid", "--start", "1=030102", "--out-endpoint", "1" });
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0201, 2)) << keypad.Log();

    LinuxHidPlatform platform;
    std::mutex mutex;
    std::vector<int> seen;
    KeypadSession session(
        platform,
        [&](int key) {
            std::lock_guard lock(mutex);
            seen.push_back(key);
        },
        [](const HotPlugNotice&) {});
    ASSERT_TRUE(session.OpenPresent());
    EXPECT_TRUE(keypad.WaitLine("started 1")) << keypad.Log();
    std::vector<int> expected;
    for (int key : keys)
        expected.insert(expected.end(), { key, kKeypadRelease });
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return seen.size() >= expected.size();
    })) << keypad.Log();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace tavik::vmtest
