#include "link/platform/linux/HidrawDevice.h"
#include "tests/linux/LinuxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

namespace tavik {
namespace {

// A device on one end of a seqpacket pair; the test plays the kernel on the other.
struct Wired {
    UniqueFd peer;
    std::unique_ptr<HidrawDevice> device;

    explicit Wired(bool numberedReports = true, std::shared_ptr<UsbStringReader> strings = nullptr,
        std::shared_ptr<HidrawNodeAccess> nodes = nullptr)
    {
        auto [ours, theirs] = test::SeqpacketPair();
        peer = std::move(theirs);
        HidrawDeviceSetup setup;
        setup.fd = std::move(ours);
        setup.caps = { 16, 16, 0 };
        setup.numberedReports = numberedReports;
        setup.strings = std::move(strings);
        setup.usbDevice = UsbDeviceAddress { 1, 5 };
        setup.nodes = std::move(nodes);
        device = std::make_unique<HidrawDevice>(std::move(setup));
    }
    void Send(std::vector<std::uint8_t> report) const
    {
        ASSERT_EQ(::write(peer.Get(), report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
};

// Calls `stop` until `pending` finishes: a cancel only ends I/O pending at the time.
template <typename T> T StopWhilePending(std::future<T>& pending, const std::function<void()>& stop)
{
    while (pending.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        stop();
    return pending.get();
}

constexpr int kLongBound = 20000; // a test that waits this long has already failed

TEST(HidrawDevice, ReadsOneReportZeroPaddedToTheBuffer)
{
    Wired w;
    w.Send({ 0x02, 0xA1, 0x10, 0x20 });
    std::vector<std::uint8_t> buffer(16, 0xEE);
    const ReadResult r = w.device->Read(buffer, kLongBound);
    EXPECT_EQ(r.status, IoStatus::Ok);
    EXPECT_EQ(r.length, 16u);
    std::vector<std::uint8_t> expected(16, 0);
    expected[0] = 0x02, expected[1] = 0xA1, expected[2] = 0x10, expected[3] = 0x20;
    EXPECT_EQ(buffer, expected);

    // Without numbered reports hidraw leaves the id byte out; the device puts the 0 back.
    Wired plain(false);
    plain.Send({ 0x01, 0x05 });
    EXPECT_EQ(plain.device->Read(buffer, kLongBound).status, IoStatus::Ok);
    EXPECT_EQ(
        (std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 4)), (std::vector<std::uint8_t> { 0, 1, 5, 0 }));
}

// Whether a thread sleeps (in the kernel, waiting), from /proc.
bool Sleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'S';
}

// A report the kernel queued before the read began was waiting; one the read
// had to wait for was not.
TEST(HidrawDevice, AReportAlreadyQueuedIsReadAsWaiting)
{
    Wired w;
    std::vector<std::uint8_t> buffer(16);
    w.Send({ 0x02, 0xA1 });
    const ReadResult queued = w.device->Read(buffer, kLongBound);
    EXPECT_EQ(queued.status, IoStatus::Ok);
    EXPECT_TRUE(queued.waiting);

    std::atomic<pid_t> reader { 0 };
    auto pending = std::async(std::launch::async, [&] {
        reader = ::gettid();
        return w.device->Read(buffer, kLongBound);
    });
    // The read descriptor does not block, so the reader sleeps only in its wait.
    while (reader == 0 || !Sleeping(reader))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.Send({ 0x02, 0xA0 });
    const ReadResult awaited = pending.get();
    EXPECT_EQ(awaited.status, IoStatus::Ok);
    EXPECT_FALSE(awaited.waiting);
    EXPECT_EQ(buffer[1], 0xA0);
}

TEST(HidrawDevice, BoundRunsOutAndACancelWithNothingPendingLeavesTheNextReadAlone)
{
    Wired w;
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(w.device->Read(buffer, 20).status, IoStatus::TimedOut);
    w.device->CancelIo(); // what the reader does after a timeout
    w.Send({ 0x02, 0x01 });
    EXPECT_EQ(w.device->Read(buffer, kLongBound).status, IoStatus::Ok);
}

TEST(HidrawDevice, CancelAndInterruptEndAPendingReadAtOnce)
{
    Wired w;
    std::vector<std::uint8_t> buffer(16);
    auto cancelled = std::async(std::launch::async, [&] { return w.device->Read(buffer, kLongBound).status; });
    EXPECT_EQ(StopWhilePending<IoStatus>(cancelled, [&] { w.device->CancelIo(); }), IoStatus::Cancelled);

    // The device is still usable after a cancel.
    w.Send({ 0x07, 0x02 });
    EXPECT_EQ(w.device->Read(buffer, kLongBound).status, IoStatus::Ok);

    auto interrupted = std::async(std::launch::async, [&] { return w.device->Read(buffer, kLongBound).status; });
    EXPECT_EQ(StopWhilePending<IoStatus>(interrupted, [&] { w.device->Interrupt(); }), IoStatus::Cancelled);
    // ... and every later call is cancelled too, even with data waiting.
    w.Send({ 0x02, 0x03 });
    EXPECT_EQ(w.device->Read(buffer, kLongBound).status, IoStatus::Cancelled);
    const std::vector<std::uint8_t> report(16, 1);
    EXPECT_EQ(w.device->Write(report, kLongBound), IoStatus::Cancelled);
}

TEST(HidrawDevice, UnplugFailsReadsAndWritesFast)
{
    Wired w;
    std::vector<std::uint8_t> buffer(16);
    auto pending = std::async(std::launch::async, [&] { return w.device->Read(buffer, kLongBound).status; });
    w.peer.Reset(); // the node goes away under a pending read
    EXPECT_EQ(pending.get(), IoStatus::Failed);
    EXPECT_EQ(w.device->Read(buffer, kLongBound).status, IoStatus::Failed);
    const std::vector<std::uint8_t> report(16, 1);
    EXPECT_EQ(w.device->Write(report, kLongBound), IoStatus::Failed);
}

TEST(HidrawDevice, WritesWholeReportsAndBoundsAWriteThatCannotComplete)
{
    Wired w;
    std::vector<std::uint8_t> report(16, 0);
    report[0] = 0x02, report[1] = 0xB0, report[2] = 0x04;
    EXPECT_EQ(w.device->Write(report, kLongBound), IoStatus::Ok);
    std::vector<std::uint8_t> got(64);
    ASSERT_EQ(::read(w.peer.Get(), got.data(), got.size()), 16);
    got.resize(16);
    EXPECT_EQ(got, report);

    // Nobody reads the other end: the socket fills and the write runs out its bound.
    IoStatus last = IoStatus::Ok;
    for (int i = 0; i < 100000 && last == IoStatus::Ok; ++i)
        last = w.device->Write(report, 20);
    EXPECT_EQ(last, IoStatus::TimedOut);
}

// poll() calls a hidraw node writable while write() can block for the USB
// timeout: the bound must hold anyway, and reading must go on meanwhile.
TEST(HidrawDevice, AStuckWriteEndsAtItsBoundWhileReadingGoesOn)
{
    auto nodes = std::make_shared<test::SocketNodes>();
    Wired w(true, nullptr, nodes);
    nodes->StallWrites(true);
    const std::vector<std::uint8_t> first(16, 1), second(16, 2);
    auto stuck = std::async(std::launch::async, [&] { return w.device->Write(first, 300); });
    ASSERT_TRUE(nodes->WaitForStuckWrite());

    std::vector<std::uint8_t> buffer(16);
    w.Send(std::vector<std::uint8_t>(16, 7));
    EXPECT_EQ(w.device->Read(buffer, kLongBound).status, IoStatus::Ok);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(stuck.get(), IoStatus::TimedOut);

    // The next write waits for the stuck one within its own bound; a cancel ends that wait.
    EXPECT_EQ(w.device->Write(second, 30), IoStatus::TimedOut);
    auto waiting = std::async(std::launch::async, [&] { return w.device->Write(second, kLongBound); });
    EXPECT_EQ(StopWhilePending<IoStatus>(waiting, [&] { w.device->CancelIo(); }), IoStatus::Cancelled);

    // Once the kernel lets go, the stuck report is delivered and writing goes on.
    nodes->StallWrites(false);
    EXPECT_EQ(w.device->Write(second, kLongBound), IoStatus::Ok);
    std::vector<std::uint8_t> got(64);
    ASSERT_EQ(::read(w.peer.Get(), got.data(), got.size()), 16);
    EXPECT_EQ(got[0], 1);
    ASSERT_EQ(::read(w.peer.Get(), got.data(), got.size()), 16);
    EXPECT_EQ(got[0], 2);
}

TEST(HidrawDevice, IndexedStringsDropTheHeaderAndMissingOnesLeaveTheBufferAlone)
{
    auto strings = std::make_shared<test::TableStrings>();
    strings->descriptors[2] = { 0x08, 0x03, 'T', 0, 'a', 0, 'v', 0 };
    std::vector<std::uint8_t> geometry = { 0x42, 0x03, 0x98, 0xB2, 0x1A, 0x72, 0x00, 0x00, 0xFF, 0x07 };
    geometry.resize(0x42, 0);
    strings->descriptors[100] = geometry;
    Wired w(true, strings);

    std::vector<std::uint8_t> buffer(128, 0);
    ASSERT_TRUE(w.device->GetIndexedString(2, buffer));
    EXPECT_EQ((std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 8)),
        (std::vector<std::uint8_t> { 'T', 0, 'a', 0, 'v', 0, 0, 0 }));

    std::vector<std::uint8_t> g(64, 0);
    ASSERT_TRUE(w.device->GetIndexedString(100, g));
    EXPECT_EQ(g[0], 0x98);
    EXPECT_EQ(g[6], 0xFF);
    EXPECT_EQ(g[7], 0x07);

    std::vector<std::uint8_t> untouched(64, 0xAA);
    EXPECT_FALSE(w.device->GetIndexedString(9, untouched));
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(64, 0xAA));
    ASSERT_FALSE(strings->asked.empty());
    EXPECT_EQ(strings->asked.back().deviceNumber, 5u);
}

} // namespace
} // namespace tavik
