// The Windows backend's logic over a fake Win32 seam: enumeration, open
// failures, bounded reads and writes, and how promptly a stop ends a read.
#include "link/platform/windows/WindowsHidPlatform.h"
#include "tests/windows/FakeWinHidSystem.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace tavik {
namespace {

using test::FakeWinFileState;
using test::FakeWinHidSystem;
using Clock = std::chrono::steady_clock;

// Drives the platform and the devices it opens over a fake system whose files, error codes and
// notification sink each test sets up for itself. A test builds a Fixture, registers a file state
// under this path, opens the device through the platform, then steers results by changing that
// shared state. Where something must happen in the middle of a read, a second thread waits until
// the read is pending before it acts. The path is in upper case, so the search for its MI_02 part
// is tried on that form too.
constexpr const char* kTabletPath
    = R"(\\?\HID#VID_6C1E&PID_0201&MI_02#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})";

// The platform gets a raw pointer to the diagnostics stream, so the stream is declared before it:
// members are destroyed in reverse order and the stream outlives the platform. The system is
// shared with the platform, which lets a test change it after construction.
struct Fixture {
    std::shared_ptr<FakeWinHidSystem> system = std::make_shared<FakeWinHidSystem>();
    std::ostringstream diagnostics;
    std::unique_ptr<WindowsHidPlatform> platform;

    Fixture()
    {
        WindowsHidPlatformOptions options;
        options.system = system;
        options.diagnostics = &diagnostics;
        platform = std::make_unique<WindowsHidPlatform>(options);
    }
    // The returned state is the very object stored in the fake system, so a test can still feed
    // reports or set failures on it once a device is open. Call it before Open, which finds
    // nothing under the path otherwise.
    std::shared_ptr<FakeWinFileState> AddFile(const std::string& path = kTabletPath)
    {
        auto state = std::make_shared<FakeWinFileState>();
        system->files[path] = state;
        return state;
    }
};

// Four entries go in and two come out. Paths are folded to lower case and hardware ids to upper
// case, so differences in spelling do not matter to a comparison. The 046D entry comes out first
// though it was listed last: the result does not follow the order the system gave.
TEST(WindowsHidPlatform, EnumeratesInterfacesWithTheirFirstHardwareIdInAStableOrder)
{
    Fixture f;
    f.system->interfaces = {
        { R"(\\?\HID#VID_6C1E&PID_0201&MI_02#b)",
            { "HID\\vid_6c1e&pid_0201&rev_0100&mi_02", "HID\\VID_6C1E&PID_0201" } },
        { R"(\\?\HID#NoIds#a)", {} }, // no hardware id: cannot be told apart
        { "", { "HID\\VID_1234" } }, // no path: cannot be opened
        { R"(\\?\HID#VID_046D&PID_C52B#a)", { "HID\\VID_046D&PID_C52B&REV_1211" } },
    };
    const auto interfaces = f.platform->EnumerateInterfaces();
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].path, R"(\\?\hid#vid_046d&pid_c52b#a)");
    EXPECT_EQ(interfaces[0].hardwareId, "HID\\VID_046D&PID_C52B&REV_1211");
    EXPECT_EQ(interfaces[1].path, R"(\\?\hid#vid_6c1e&pid_0201&mi_02#b)");
    EXPECT_EQ(interfaces[1].hardwareId, "HID\\VID_6C1E&PID_0201&REV_0100&MI_02");
    // A second enumeration gives the same two entries: nothing piles up between calls.
    EXPECT_EQ(f.platform->EnumerateInterfaces().size(), 2u);
}

TEST(WindowsHidPlatform, EmptySystemGivesAnEmptyList)
{
    Fixture f;
    EXPECT_TRUE(f.platform->EnumerateInterfaces().empty());
}

TEST(WindowsHidPlatform, OpenFailsWhenTheFileOrItsIdentityCannotBeHad)
{
    struct Case {
        const char* name;
        WinOpenError openError;
        bool failAttributes;
        bool failCaps;
    };
    // The first three cases fail at the open itself. The last two let the file open and fail a
    // later query, and Open must still return null rather than a device without an identity.
    const Case cases[] = {
        { "gone", WinOpenError::NotFound, false, false },
        { "access denied (a system keyboard or mouse)", WinOpenError::AccessDenied, false, false },
        { "opened exclusively elsewhere", WinOpenError::SharingViolation, false, false },
        { "no attributes", WinOpenError::None, true, false },
        { "no preparsed data", WinOpenError::None, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto state = f.AddFile();
        state->failAttributes = c.failAttributes;
        state->failCaps = c.failCaps;
        if (c.openError != WinOpenError::None)
            f.system->openErrors[kTabletPath] = c.openError;
        EXPECT_EQ(f.platform->Open(kTabletPath), nullptr);
    }
}

TEST(WindowsHidPlatform, OpenedDeviceTellsItsIdentity)
{
    Fixture f;
    auto state = f.AddFile();
    state->product = "Pen Tablet";
    state->serial = "A1B2";
    const auto device = f.platform->Open(kTabletPath);
    ASSERT_NE(device, nullptr);
    HidAttributes attributes;
    HidCaps caps;
    HidDeviceNames names;
    ASSERT_TRUE(device->GetAttributes(attributes) && device->GetCaps(caps) && device->GetDeviceNames(names));
    EXPECT_EQ(attributes.vendorId, 0x6C1E);
    EXPECT_EQ(attributes.productId, 0x0201);
    EXPECT_EQ(caps.inputReportByteLength, 12);
    EXPECT_EQ(names.name, "Pen Tablet");
    EXPECT_EQ(names.uniq, "A1B2");
    // The 2 at the end agrees with MI_02 in the path.
    EXPECT_EQ(names.physicalPath, "usb-windows/input2");
    std::array<std::uint8_t, 8> text {};
    EXPECT_TRUE(device->GetIndexedString(1, text));
    // A USB string index is one byte, so 256 is out of range and must be refused, not cut down to
    // 0.
    EXPECT_FALSE(device->GetIndexedString(256, text));
}

// The digits after the marker are hexadecimal: "0a" gives 10. A missing marker, missing digits and
// digits that are not hexadecimal all give 0, so 0 does not tell a real first interface from a
// path that names none.
TEST(WindowsHidPlatform, InterfaceNumberComesFromThePath)
{
    EXPECT_EQ(InterfaceNumberOfPath(kTabletPath), 2);
    EXPECT_EQ(InterfaceNumberOfPath(R"(\\?\hid#vid_6c1e&pid_0201&mi_0a#x)"), 10);
    EXPECT_EQ(InterfaceNumberOfPath(R"(\\?\hid#vid_6c1e&pid_0201#x)"), 0);
    EXPECT_EQ(InterfaceNumberOfPath("&mi_"), 0);
    EXPECT_EQ(InterfaceNumberOfPath("&mi_zz"), 0);
}

TEST(WindowsHidDevice, ReadTellsAReportThatWasWaitingFromOneThatArrivedLater)
{
    Fixture f;
    auto state = f.AddFile();
    const auto device = f.platform->Open(kTabletPath);
    ASSERT_NE(device, nullptr);

    state->Feed({ 0x02, 0xA1, 0x03 }); // queued before the read: completes at once
    std::array<std::uint8_t, 16> buffer;
    // Filled with a nonzero byte so that the zero checked at index 15 can only have been written
    // by the read.
    buffer.fill(0xEE);
    auto result = device->Read(buffer, 1000);
    EXPECT_EQ(result.status, IoStatus::Ok);
    EXPECT_TRUE(result.waiting);
    EXPECT_EQ(result.length, buffer.size());
    EXPECT_EQ(buffer[1], 0xA1);
    EXPECT_EQ(buffer[15], 0) << "the rest of the buffer is zero-padded";

    // Feeding only once the read is pending makes the report a late one for certain; fed earlier,
    // it would count as waiting and the test would depend on thread timing.
    std::thread later([&] {
        while (!state->ReadPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state->Feed({ 0x02, 0xB2 });
    });
    result = device->Read(buffer, 5000);
    later.join();
    EXPECT_EQ(result.status, IoStatus::Ok);
    EXPECT_FALSE(result.waiting);
    EXPECT_EQ(buffer[1], 0xB2);
}

TEST(WindowsHidDevice, ReadThatRunsOutOfTimeIsCancelledButKeepsAReportThatLandedMeanwhile)
{
    Fixture f;
    auto state = f.AddFile();
    const auto device = f.platform->Open(kTabletPath);
    std::array<std::uint8_t, 12> buffer {};

    auto result = device->Read(buffer, 20);
    EXPECT_EQ(result.status, IoStatus::TimedOut);
    EXPECT_EQ(state->Cancels(), 1) << "nothing is left pending with the buffer";
    EXPECT_FALSE(state->ReadPending());

    // The report completes the read as the cancel comes: it is delivered, not lost.
    state->reportOnCancel = true;
    // The report goes straight into the queue under the state's lock, as the reading thread uses
    // the same queue. The read then reaches its 50 ms bound, cancels, and finds the report
    // completed: Ok, not TimedOut.
    std::thread late([&] {
        while (!state->ReadPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(state->mutex);
        state->reports.push_back({ 0x02, 0x42 }); // no notify: the wait still times out
    });
    result = device->Read(buffer, 50);
    late.join();
    EXPECT_EQ(result.status, IoStatus::Ok);
    EXPECT_EQ(buffer[1], 0x42);
}

TEST(WindowsHidDevice, InterruptEndsAWaitingReadPromptlyAndEveryLaterTransfer)
{
    Fixture f;
    auto state = f.AddFile();
    const auto device = f.platform->Open(kTabletPath);
    std::array<std::uint8_t, 12> buffer {};

    const auto started = Clock::now();
    std::thread stopper([&] {
        while (!state->ReadPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device->Interrupt();
    });
    // The bound of 10 s is far above the 2 s allowed below, so a read that ended by its own
    // timeout could not pass.
    const auto result = device->Read(buffer, 10000);
    stopper.join();
    EXPECT_EQ(result.status, IoStatus::Cancelled);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2)) << "a stop must not wait for the read's bound";
    EXPECT_EQ(state->Cancels(), 1);

    // A report is queued here, so an ordinary read would succeed at once. Cancelled shows that an
    // interrupt lasts: it refuses later reads and writes, even those that could complete.
    state->Feed({ 0x02, 0x01 });
    EXPECT_EQ(device->Read(buffer, 1000).status, IoStatus::Cancelled);
    const std::uint8_t report[] = { 0x02, 0x10 };
    EXPECT_EQ(device->Write(report, 1000), IoStatus::Cancelled);
}

// Unlike Interrupt, CancelIo leaves no lasting mark: the pending read ends as Cancelled, and the
// next one delivers its report.
TEST(WindowsHidDevice, CancelIoAbandonsOnlyTheReadPendingNow)
{
    Fixture f;
    auto state = f.AddFile();
    const auto device = f.platform->Open(kTabletPath);
    std::array<std::uint8_t, 12> buffer {};
    std::thread canceller([&] {
        while (!state->ReadPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device->CancelIo();
    });
    EXPECT_EQ(device->Read(buffer, 10000).status, IoStatus::Cancelled);
    canceller.join();
    state->Feed({ 0x02, 0x07 });
    EXPECT_EQ(device->Read(buffer, 1000).status, IoStatus::Ok) << "the device stays usable";
}

TEST(WindowsHidDevice, FailedStartsAndDevicesWithoutInputReportsFail)
{
    Fixture f;
    auto state = f.AddFile();
    state->failStart = true;
    auto device = f.platform->Open(kTabletPath);
    std::array<std::uint8_t, 12> buffer {};
    EXPECT_EQ(device->Read(buffer, 100).status, IoStatus::Failed);
    const std::uint8_t report[] = { 0x02 };
    EXPECT_EQ(device->Write(report, 100), IoStatus::Failed);

    // Starts work again before the input length is set to 0, so the second failure can come only
    // from the missing input reports. The device is opened anew after the change.
    state->failStart = false;
    state->caps.inputReportByteLength = 0;
    device = f.platform->Open(kTabletPath);
    EXPECT_EQ(device->Read(buffer, 100).status, IoStatus::Failed);
}

// The three bytes go out as 16, the output length of the fake device, with zeros after them;
// Windows expects a HID write to have the full report length. An empty report is refused instead
// of being padded into a report of zeros.
TEST(WindowsHidDevice, WritesArePaddedToTheOutputLengthAndBounded)
{
    Fixture f;
    auto state = f.AddFile();
    const auto device = f.platform->Open(kTabletPath);
    const std::uint8_t report[] = { 0x02, 0xB0, 0x01 };
    EXPECT_EQ(device->Write(report, 1000), IoStatus::Ok);
    ASSERT_EQ(state->writes.size(), 1u);
    EXPECT_EQ(state->writes[0].size(), 16u);
    EXPECT_EQ(state->writes[0][1], 0xB0);
    EXPECT_EQ(state->writes[0][15], 0);
    EXPECT_EQ(device->Write({}, 1000), IoStatus::Failed);

    state->writesPend = true;
    EXPECT_EQ(device->Write(report, 20), IoStatus::TimedOut);
    // One cancel in all: the write that timed out was withdrawn, and the earlier ones needed none.
    EXPECT_EQ(state->Cancels(), 1);
}

TEST(WindowsHidPlatform, HotPlugNoticesReachEveryMonitorWithTheEnumeratedPathForm)
{
    Fixture f;
    auto first = f.platform->OpenHotPlugMonitor();
    auto second = f.platform->OpenHotPlugMonitor();
    EXPECT_EQ(f.system->watches, 1) << "one system watch serves every monitor";
    ASSERT_TRUE(f.system->sink);
    // The notice comes in upper case and must leave in the lower case that enumeration uses, or a
    // listener could not match it to an interface it already knows.
    f.system->sink({ HotPlugChange::Arrival, true, R"(\\?\HID#VID_6C1E&PID_0201&MI_02#X)" });
    for (auto* monitor : { first.get(), second.get() }) {
        const auto notice = monitor->WaitNoticeFor(std::chrono::milliseconds(1000));
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->change, HotPlugChange::Arrival);
        EXPECT_EQ(notice->path, R"(\\?\hid#vid_6c1e&pid_0201&mi_02#x)");
    }
    // The only notice has been taken, so this unbounded wait would block forever without the wake;
    // it returns empty.
    first->Wake();
    EXPECT_FALSE(first->WaitNotice().has_value());
}

TEST(WindowsHidPlatform, WithoutNotificationsItSaysSoOnceAndMonitorsStillWait)
{
    Fixture f;
    f.system->watchFails = true;
    auto first = f.platform->OpenHotPlugMonitor();
    auto second = f.platform->OpenHotPlugMonitor();
    // The second monitor does not try the failed watch again, which is also why the message
    // appears once.
    EXPECT_EQ(f.system->watches, 1);
    const std::string said = f.diagnostics.str();
    const auto firstSaid = said.find("cannot listen for device events (no message window)");
    ASSERT_NE(firstSaid, std::string::npos) << said;
    EXPECT_EQ(said.find("cannot listen", firstSaid + 1), std::string::npos) << "said once";
    // Without a watch the monitor still exists and keeps to its time bound, returning empty.
    EXPECT_FALSE(first->WaitNoticeFor(std::chrono::milliseconds(10)).has_value());
}

} // namespace
} // namespace tavik
