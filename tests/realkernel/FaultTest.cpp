// Faults only a real bus shows, each through the Linux backend: the device leaving
// in the middle of a read, of an output report and of a string read; a string
// request that is never answered; a vendor interface the kernel accepts but that
// cannot take the start command; reports longer than the descriptor says.
#include "link/recording/HidRecording.h"
#include "link/session/TabletSession.h"
#include "link/vendor/TabletCommands.h"
#include "link/vendor/TabletMatching.h"
#include "tests/realkernel/VendorTablet.h"

#include <future>

namespace tavik::vmtest {
namespace {

using Clock = std::chrono::steady_clock;

class FaultTest : public RealKernelTest {
protected:
    // The vendor interface, opened and told to start.
    std::unique_ptr<HidDevice> OpenStarted(LinuxHidPlatform& platform, HidCaps& caps)
    {
        EXPECT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
        const std::string path = FindTabletPath(platform);
        auto device = platform.Open(path);
        EXPECT_TRUE(device) << path;
        if (!device)
            return nullptr;
        device->GetCaps(caps);
        const auto start = BuildStartCommand(caps.outputReportByteLength);
        EXPECT_TRUE(start);
        if (start) {
            EXPECT_EQ(device->Write(*start, 2000), IoStatus::Ok);
        }
        return device;
    }

    Scratch scratch_;
};

std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more)
{
    args.insert(args.end(), more);
    return args;
}

TEST_F(FaultTest, UnplugDuringARead)
{
    WriteRecordingSlice(Data("qc/good.hid"), 0, 5, scratch_ / "short.hid");
    Emulator tablet(VendorTabletArgs(scratch_ / "short.hid"));
    LinuxHidPlatform platform;
    HidCaps caps;
    auto device = OpenStarted(platform, caps);
    ASSERT_TRUE(device);
    std::vector<std::uint8_t> buffer(caps.inputReportByteLength);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(device->Read(buffer, 10000).status, IoStatus::Ok) << i;

    // The stream is over: the next read waits, and the device goes while it does.
    auto pending = std::async(std::launch::async, [&] {
        const auto begun = Clock::now();
        const auto result = device->Read(buffer, 30000);
        return std::make_pair(result.status, Clock::now() - begun);
    });
    std::this_thread::sleep_for(500ms);
    tablet.Send("unplug");
    ASSERT_TRUE(tablet.WaitLine("unplugged"));
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the read outlived the device";
    const auto [status, waited] = pending.get();
    EXPECT_EQ(status, IoStatus::Failed);
    EXPECT_LT(waited, 10s);
    EXPECT_EQ(device->Read(buffer, 1000).status, IoStatus::Failed);
}

TEST_F(FaultTest, UnplugDuringAnOutputReport)
{
    // No OUT endpoint: the start command goes as a SET_REPORT on the control pipe,
    // which the device answers by leaving the bus.
    Emulator tablet({ "--descriptor", "0=" + Data("report-descriptors/046D_C52F_0002_0001.txt"), "--descriptor",
        "1=" + Data("report-descriptors/046D_C52F_0001_000C.txt"), "--recording", Data("qc/good.hid"), "--unplug-on",
        "output" });
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    LinuxHidPlatform platform;
    auto device = platform.Open(FindTabletPath(platform));
    ASSERT_TRUE(device);
    HidCaps caps;
    device->GetCaps(caps);
    const auto begun = Clock::now();
    const IoStatus written = device->Write(*BuildStartCommand(caps.outputReportByteLength), 5000);
    EXPECT_NE(written, IoStatus::Ok);
    EXPECT_LT(Clock::now() - begun, 6s);
    EXPECT_TRUE(tablet.WaitLine("unplugging output")) << tablet.Log();
    // hidraw still hands out what it queued before the device left (at most 64
    // reports), then fails every read.
    std::vector<std::uint8_t> buffer(caps.inputReportByteLength);
    int reads = 0;
    while (reads < 65 && device->Read(buffer, 2000).status == IoStatus::Ok)
        ++reads;
    EXPECT_LT(reads, 65);
    EXPECT_EQ(device->Read(buffer, 2000).status, IoStatus::Failed);
}

TEST_F(FaultTest, UnplugDuringAStringRead)
{
    Emulator tablet(With(VendorTabletArgs(), { "--unplug-on", "string:4" }));
    LinuxHidPlatform platform;
    HidCaps caps;
    auto device = OpenStarted(platform, caps);
    ASSERT_TRUE(device);
    std::array<std::uint8_t, 128> text {};
    EXPECT_TRUE(device->GetIndexedString(3, text));
    const auto begun = Clock::now();
    EXPECT_FALSE(device->GetIndexedString(4, text));
    EXPECT_LT(Clock::now() - begun, 3s);
    EXPECT_TRUE(tablet.WaitLine("unplugged")) << tablet.Log();
    EXPECT_FALSE(device->GetIndexedString(5, text));
}

TEST_F(FaultTest, StringRequestNeverAnswered)
{
    Emulator tablet(With(VendorTabletArgs(), { "--silent-string", "4" }));
    auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>());
    TabletSession session(link);
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    // Start reads the identity: it waits out the one request's bound, no more, and
    // keeps what the device answered before it.
    const auto begun = Clock::now();
    ASSERT_EQ(session.Start(), 0);
    EXPECT_LT(Clock::now() - begun, 5s);
    EXPECT_TRUE(tablet.WaitLine("string 4 silent")) << tablet.Log();
    const TabletIdentity identity = link->Identity();
    EXPECT_STREQ(identity.productName, "Tavik Simulated Pen Tablet");
    EXPECT_STREQ(identity.serialNumber, "SIM0120-000001");
    EXPECT_STREQ(identity.firmwareVersion, "");
    EXPECT_EQ(identity.maxX, 50800);
    session.Stop();
}

TEST_F(FaultTest, VendorInterfaceWithoutAnOutputReportGetsNoCommand)
{
    // The kernel takes any well-formed descriptor; this one gives the vendor
    // interface an input report but nothing to write the start command into.
    std::ofstream(scratch_ / "input-only.txt")
        << "descriptor: 06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 85 02 95 0B 09 01 81 02 C0\n";
    Emulator tablet(
        { "--vid", "6c1e", "--pid", "0121", "--descriptor", "0=" + Data("report-descriptors/046D_C52F_0002_0001.txt"),
            "--descriptor", "1=" + Data("report-descriptors/046D_C52F_0001_000C.txt"), "--descriptor",
            "2=" + (scratch_ / "input-only.txt").string(), "--string", "2=Odd Tablet" });
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0121, 3));
    auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>());
    TabletSession session(link);
    // The interface is the tablet's by its ids and is opened; no command is written
    // into a report it does not have, and it stops cleanly.
    session.Start();
    EXPECT_TRUE(WaitUntil([&] { return link->IsTabletOpen(); }));
    EXPECT_EQ(link->OpenDeviceCaps().outputReportByteLength, 0u);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(tablet.Count("output"), 0u) << tablet.Log();
    EXPECT_EQ(session.Stop(), 0);
    EXPECT_FALSE(link->IsTabletOpen());
}

TEST_F(FaultTest, ReportsLongerThanTheDescriptorSays)
{
    // Every tenth of the unit's reports eight bytes longer than its descriptor says.
    constexpr std::size_t kReports = 200;
    std::ifstream in(Data("qc/good.hid"));
    std::ofstream out(scratch_ / "long.hid");
    std::string line;
    std::size_t reports = 0;
    while (std::getline(in, line)) {
        if (line.rfind("E:", 0) == 0) {
            if (++reports > kReports)
                continue;
            if (reports % 10 != 0) {
                out << line << "\n";
                continue;
            }
            std::istringstream fields(line);
            std::string tag, time;
            int length = 0;
            fields >> tag >> time >> length;
            std::string rest;
            std::getline(fields, rest);
            line = "E: " + time + " " + std::to_string(length + 8) + rest + " 00 00 00 00 00 00 00 00";
        }
        out << line << "\n";
    }
    out.close();

    Emulator tablet(VendorTabletArgs(scratch_ / "long.hid"));
    ASSERT_TRUE(WaitForInterfaces(0x6C1E, 0x0120, 3));
    auto link = TabletLink::Create(std::make_shared<LinuxHidPlatform>());
    TabletSession session(link);
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> seen;
    link->RawHook().Set([&](const std::uint8_t* report, std::int32_t length) {
        std::lock_guard lock(mutex);
        seen.emplace_back(report, report + length);
        return 0;
    });
    ASSERT_EQ(session.Start(), 0);
    // The host sized its transfers by the descriptor: an overlong report overflows
    // them and the kernel drops it ("input irq status -75"). The others arrive.
    constexpr std::size_t kKept = kReports - kReports / 10;
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return seen.size() >= kKept;
    }));
    EXPECT_TRUE(tablet.WaitLine("played 2"));
    std::this_thread::sleep_for(300ms);
    session.Stop();
    link->RawHook().Set(nullptr);

    std::ifstream unitIn(Data("qc/good.hid"));
    HidRecording unit;
    HidRecordingError error;
    ASSERT_TRUE(ReadHidRecording(unitIn, unit, error));
    std::vector<std::vector<std::uint8_t>> expected;
    for (std::size_t i = 0; i < kReports; ++i)
        if ((i + 1) % 10 != 0)
            expected.push_back(unit.reports[i].bytes);
    std::lock_guard lock(mutex);
    // Nothing else is lost, doubled or cut: the rest in order, as the unit sent them.
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace tavik::vmtest
