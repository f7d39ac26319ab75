// The tester's own tablet, emulated on a real USB bus, through the real Linux
// backend: found among other HID devices, its vendor interface opened, the start
// command written to it, its identity read through usbfs, its reports decoded; and
// the same through the programs themselves (tavik --record, --snapshot).
#include "tests/realkernel/VendorTablet.h"
#include "link/recording/HidRecording.h"
#include "link/session/TabletSession.h"
#include "tests/realkernel/VmTestSupport.h"
#include "tests/support/RunProgram.h"

#include <atomic>

namespace tavik::vmtest {
namespace {

std::atomic<int> g_events { 0 };

std::int32_t CountEvent(TabletEvent)
{
    ++g_events;
    return 0;
}

HidRecording ReadRecording(const std::string& file)
{
    std::ifstream in(file);
    HidRecording recording;
    HidRecordingError error;
    EXPECT_TRUE(ReadHidRecording(in, recording, error)) << file << ": " << error.message;
    return recording;
}

class VendorTabletTest : public RealKernelTest { };

TEST_F(VendorTabletTest, FoundOpenedStartedAndIdentified)
{
    // Another pen tablet on the next port, so the vendor interface is chosen among
    // several HID devices, and its two sibling interfaces.
    Emulator other({ "--udc", "dummy_udc.1", "--vid", "256c", "--pid", "006d", "--descriptor",
        "0=" + Data("digitizers/device-001/0b05_179f_0.hid.bin") });
    Emulator tablet(VendorTabletArgs());
    ASSERT_TRUE(tablet.WaitLine("plugged")) << tablet.Log();
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    ASSERT_TRUE(WaitForInterfaces(0x256C, 0x006D, 1));

    auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>());
    TabletSession session(link);
    g_events = 0;
    link->RegisterDataListener(CountEvent);
    ASSERT_EQ(session.Start(), 0);
    EXPECT_NE(link->TabletDevicePath().find("#vid_6c1e&pid_0120&mi_02"), std::string::npos) << link->TabletDevicePath();
    EXPECT_TRUE(tablet.WaitLine("started 2")) << tablet.Log();
    EXPECT_TRUE(tablet.WaitLine("output 2 02b004")) << tablet.Log();

    TabletIdentity identity;
    ASSERT_EQ(session.ReadIdentity(&identity), 0);
    EXPECT_STREQ(identity.productName, "Tavik Simulated Pen Tablet");
    EXPECT_STREQ(identity.serialNumber, "SIM0120-000001");
    EXPECT_STREQ(identity.vendorIdText, "6c1e");
    EXPECT_STREQ(identity.productIdText, "0120");
    EXPECT_EQ(identity.maxX, 50800);
    EXPECT_EQ(identity.maxY, 30480);
    EXPECT_EQ(identity.maxPressure, 8191);
    // Asked of the device itself over the bus, not taken from the kernel's cache.
    for (const char* line : { "string 2", "string 3", "string 100" })
        EXPECT_GE(tablet.Count(line), 1u) << line << "\n" << tablet.Log();

    EXPECT_TRUE(WaitUntil([] { return g_events >= 100; })) << g_events;
    session.Stop();
}

TEST_F(VendorTabletTest, RecordingThroughTheKernelDecodesAsTheUnitSentIt)
{
    Scratch scratch;
    Emulator tablet(VendorTabletArgs());
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    const std::string recorded = scratch / "unit.hid";
    const auto run = test::RunProgram(
        { Program("app/tavik"), "--record", recorded, "--seconds", "2" }, test::ProgramOptions::ErrorsInOutput());
    ASSERT_EQ(run.exitCode, 0) << run.out;

    const auto sent = ReadRecording(Data("qc/good.hid"));
    const auto got = ReadRecording(recorded);
    ASSERT_GE(got.reports.size(), 100u);
    ASSERT_LE(got.reports.size(), sent.reports.size());
    // Every report arrives, in order, none doubled: the first N are the unit's first N.
    for (std::size_t i = 0; i < got.reports.size(); ++i)
        ASSERT_EQ(got.reports[i].bytes, sent.reports[i].bytes) << "report " << i;
    ASSERT_EQ(got.devices.size(), 1u);
    EXPECT_EQ(got.devices[0].descriptor, sent.devices[0].descriptor);
    EXPECT_EQ(got.devices[0].InterfaceNumber(), 2);
    // The identity strings travel in the recording as the device answered them.
    for (const auto& comment : sent.comments) {
        if (comment.find("tavik-string") != std::string::npos) {
            EXPECT_NE(std::find(got.comments.begin(), got.comments.end(), comment), got.comments.end()) << comment;
        }
    }

    // Decoded offline, the kernel's reports give the events the unit's own do.
    std::ofstream prefix(scratch / "sent.txt");
    for (std::size_t i = 0; i < got.reports.size(); ++i) {
        for (auto b : sent.reports[i].bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", b);
            prefix << hex;
        }
        prefix << "\n";
    }
    prefix.close();
    const auto decodedLive = test::RunProgram({ Program("decode/tavik-decode"), recorded });
    const auto decodedSent = test::RunProgram({ Program("decode/tavik-decode"), scratch / "sent.txt" });
    ASSERT_EQ(decodedLive.exitCode, 0) << decodedLive.err;
    ASSERT_EQ(decodedSent.exitCode, 0) << decodedSent.err;
    EXPECT_FALSE(decodedLive.out.empty());
    EXPECT_EQ(WithoutTimes(decodedLive.out), WithoutTimes(decodedSent.out));
}

TEST_F(VendorTabletTest, SnapshotOfTheMainWindowOnTheEmulatedTablet)
{
    Scratch scratch;
    Emulator tablet(VendorTabletArgs());
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    const std::string png = scratch / "window.png";
    const auto run = test::RunProgram(
        { Program("app/tavik"), "--snapshot", png, "--after", "1500" }, test::ProgramOptions::ErrorsInOutput());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ReadText(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(tablet.WaitLine("started 2")) << tablet.Log();
    EXPECT_GE(tablet.Count("string 2"), 1u) << tablet.Log();
}

} // namespace
} // namespace tavik::vmtest
