/*
 * Runs the reader loop on its own thread against a fake HID device and checks what comes out at
 * the far end. A report fed through the shared fake state is read by the loop, decoded, and
 * surfaces as an event in the queue, a hook call and an arrival notice. The tests wait for that
 * progress, then request a stop, interrupt the device and collect the loop's exit code from a
 * future. The code is 0 after a requested stop and -1 when the device is found closed.
 */
#include "link/core/ReaderLoop.h"
#include "link/core/LinkLock.h"
#include "link/core/RawReportHook.h"
#include "link/core/StampedEvent.h"
#include "link/core/TabletEventQueue.h"
#include "link/platform/fake/FakeHidPlatform.h"
#include "link/vendor/ReportDecoder.h"
#include "tests/link/ReportBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace tavik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Members are built in declaration order, so the lock and signal come before the queue, and the
// queue and hook before the decoder. The loop gets plain pointers to some of them, so a test has
// to end the reader before the fixture goes away.
struct ReaderFixture : ::testing::Test {
    FakeHidPlatform platform;
    std::shared_ptr<FakeDeviceState> state = platform.AddInterface("HID\\VID_6C1E&PID_0001&MI_02", "fake0");
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue { lock, signal };
    RawReportHookSlot hook;
    ReportDecoder decoder { queue, hook };
    ReaderControl control;
    ReportArrivalObservers arrivals;
    std::atomic<bool> open { true };
    std::shared_ptr<HidDevice> device { platform.Open("fake0") };

    // The lambda copies the parameters, which therefore outlive this call. The async policy forces
    // a real thread; a deferred one would not start the loop until get().
    std::future<int> StartReader(int boundMs = 500)
    {
        ReaderLoopParams p;
        p.device = device;
        p.inputLength = 12;
        p.control = &control;
        p.decoder = &decoder;
        p.arrivals = &arrivals;
        p.deviceOpen = [this] { return open.load(); };
        p.readBoundMs = boundMs;
        return std::async(std::launch::async, [p] { return RunReaderLoop(p); });
    }
};

TEST_F(ReaderFixture, DecodesReportsZeroPaddedToTheInputLength)
{
    std::vector<std::vector<std::uint8_t>> seen;
    // The hook runs on the reader thread and fills the vector without a lock. That holds only
    // because the test looks at it after reader.get(), when the thread has finished.
    hook.Set([&](const std::uint8_t* b, std::int32_t n) {
        seen.emplace_back(b, b + n);
        return 0;
    });
    auto reader = StartReader();
    state->FeedReport(test::Hex("02 A1 10 00 20 00 05 00 00 00")); // 10 bytes on a 12-byte interface
    // The stop has to wait for the event, or the loop could end before it reads the report.
    ASSERT_TRUE(signal.Wait(2s));
    // The stop is requested before the interrupt, so the loop finds it set when the broken-off
    // read returns. The other way round it could begin another read and sit there for up to the
    // bound.
    control.RequestStop();
    device->Interrupt();
    EXPECT_EQ(reader.get(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], test::Hex("02 A1 10 00 20 00 05 00 00 00 00 00"));
    EXPECT_EQ(queue.Pop().penState, PenDown);
}

TEST_F(ReaderFixture, StampsEachReportWhenItsReadCompletes)
{
    std::vector<std::int64_t> hookStamps;
    hook.SetStamped([&](const std::uint8_t*, std::int32_t, std::int64_t stampUs) {
        hookStamps.push_back(stampUs);
        return 0;
    });
    auto reader = StartReader();
    // Taken before the feed and again after the signal, on the same clock as the stamp, so the two
    // readings bracket the read's completion.
    const std::int64_t before = SteadyMicros();
    state->FeedReport(test::Hex("02 A0 10 00 20 00 00 00 00 00 00 00"));
    ASSERT_TRUE(signal.Wait(2s));
    const std::int64_t after = SteadyMicros();
    control.RequestStop();
    device->Interrupt();
    EXPECT_EQ(reader.get(), 0);
    const StampedEvent e = queue.PopStamped();
    EXPECT_EQ(e.event.penState, Hover);
    EXPECT_GE(e.stampUs, before);
    EXPECT_LE(e.stampUs, after);
    ASSERT_EQ(hookStamps.size(), 1u);
    EXPECT_EQ(hookStamps[0], e.stampUs) << "the hook's copy and the event carry the same stamp";
}

// Reports queued before the reader starts were waiting; one that comes while
// a read waits was not. Each arrival carries its events' stamp and whether the
// pen was in range after it.
TEST_F(ReaderFixture, HandsOnEachReportsArrivalWithTheStampOfItsEvents)
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<ReportArrival> seen;
    arrivals.Add([&](const ReportArrival& a) {
        // A lock is needed here because the test thread checks the size while the reader is still
        // appending.
        std::lock_guard lock(mutex);
        seen.push_back(a);
        arrived.notify_all();
    });
    state->FeedReport(test::Hex("02 A0 10 00 20 00 00 00 00 00 00 00")); // hover
    state->FeedReport(test::Hex("02 F0 01 00 00 00 00 00 00 00 00 00")); // a key: still in range
    auto reader = StartReader();
    ASSERT_TRUE(state->WaitForReadCalls(3, 2000)); // the third read waits for a report
    state->FeedReport(test::Hex("02 C0 10 00 20 00 00 00 00 00 00 00")); // leave
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 2s, [&] { return seen.size() == 3; }));
    }
    control.RequestStop();
    device->Interrupt();
    EXPECT_EQ(reader.get(), 0);

    const StampedEvent hover = queue.PopStamped();
    const StampedEvent key = queue.PopStamped();
    const StampedEvent leave = queue.PopStamped();
    ASSERT_EQ(leave.event.penState, Leave);
    EXPECT_EQ(seen,
        (std::vector<ReportArrival> {
            { hover.stampUs, true, true }, { key.stampUs, true, true }, { leave.stampUs, false, false } }));
}

TEST_F(ReaderFixture, SilentTabletIsCancelledAndReissuedEachBound)
{
    auto reader = StartReader(50);
    // A fourth read call means that three earlier ones ended without a report, hence the minimum
    // of 3 below.
    ASSERT_TRUE(state->WaitForReadCalls(4, 2000));
    control.RequestStop();
    device->Interrupt();
    EXPECT_EQ(reader.get(), 0);
    EXPECT_GE(state->Timeouts(), 3);
    EXPECT_GE(state->CancelCalls(), 3) << "each time-out cancels the pending read";
}

TEST_F(ReaderFixture, StopInterruptsAPendingReadAtOnce)
{
    auto reader = StartReader(500);
    ASSERT_TRUE(state->WaitForReadCalls(1, 2000));
    const auto start = Clock::now();
    control.RequestStop();
    device->Interrupt();
    EXPECT_EQ(reader.get(), 0);
    // Half the 500 ms bound: a loop that merely waited for its read to time out would take longer.
    EXPECT_LT(Clock::now() - start, 250ms);
}

TEST_F(ReaderFixture, FailingReadsKeepTheRhythmAndStopPromptly)
{
    state->failReads = true; // as after an unplug: every read fails at once
    auto reader = StartReader(100);
    std::this_thread::sleep_for(450ms);
    const auto start = Clock::now();
    control.RequestStop();
    // No interrupt is sent, as no read is pending; the stop request alone has to end the wait.
    EXPECT_EQ(reader.get(), 0);
    EXPECT_LT(Clock::now() - start, 80ms) << "the back-off wait ends on stop";
    // With one try per 100 ms, 450 ms allows about five reads, and 7 leaves some slack.
    EXPECT_LE(state->ReadCalls(), 7) << "no spinning on a dead device";
}

TEST_F(ReaderFixture, EndsWhenTheDeviceIsClosed)
{
    open = false;
    EXPECT_EQ(StartReader().get(), -1);
    open = true;
    auto reader = StartReader(30);
    ASSERT_TRUE(state->WaitForReadCalls(1, 2000));
    // Neither a report nor an interrupt follows, so the loop can notice the closing only when a 30
    // ms read runs out.
    open = false;
    EXPECT_EQ(reader.get(), -1);
}

} // namespace
} // namespace tavik
