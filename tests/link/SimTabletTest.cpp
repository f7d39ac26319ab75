/*
 * Runs the simulated tablets under the real link, session and hot-plug watcher, and also reads
 * their devices directly to pin down pacing. The vendor tablet is silent until the start command
 * is written, the pen tablet until its first read; from then on reports fall due at the configured
 * rate whether or not anyone reads. A limited number of them wait and later ones are lost until
 * there is room. Tests that listen through EventRecorder share its single instance, so they reset
 * it before a session starts.
 */
#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimPenTablet.h"
#include "link/session/HotPlugWatcher.h"
#include "link/session/TabletSession.h"
#include "link/vendor/TabletMatching.h"
#include "tests/link/EventRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavik {
namespace {

using test::EventRecorder;

// What the script must turn into: the same reports through a decoder of our own.
std::vector<TabletEvent> ExpectedEvents(const std::vector<SimReport>& script, std::size_t length)
{
    // The queue is built on the lock and the signal, and the decoder on the queue and the hook, so
    // they are declared in that order and destroyed in reverse.
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    RawReportHookSlot hook;
    ReportDecoder decoder(queue, hook);
    std::vector<TabletEvent> events;
    for (SimReport report : script) {
        // The device delivers reports of the configured length, so the script's reports are cut or
        // zero-padded to it before decoding. Without this the expected events could differ from
        // the received ones for the lengths 10 and 16.
        report.resize(length, 0);
        decoder.Decode(report);
        for (TabletEvent e = queue.Pop(); e.kind != 0; e = queue.Pop())
            events.push_back(e);
    }
    return events;
}

// The parameter is the input report length in bytes.
class SimEndToEnd : public ::testing::TestWithParam<std::uint16_t> { };

// Compares what a listener receives with what ExpectedEvents computes from the same script, then
// checks the content itself, since a script that lost its strokes would still match its own
// decoding.
TEST_P(SimEndToEnd, TheWholeScriptReachesAListenerInOrder)
{
    EventRecorder::Instance().Reset();
    SimTabletConfig config;
    config.inputReportLength = GetParam();
    // Fast, yet slow enough that a sanitizer build on a busy machine keeps up:
    // this test is about order and completeness, the benchmark about speed.
    config.reportsPerSecond = 2000;
    config.pendingReports = 1'000'000; // a reader held up by the machine loses nothing
    config.loop = false;
    config.echoEvery = 40;
    auto platform = std::make_shared<SimHidPlatform>(config);
    SimTablet& tablet = platform->Tablet();
    auto link = TabletLink::Create(platform);
    // Registered before the session starts, so that the first events of the script already have a
    // listener.
    link->RegisterDataListener(&test::RecordEvent);
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);

    TabletIdentity id;
    ASSERT_EQ(session.ReadIdentity(&id), 0);
    EXPECT_EQ(id.maxX, 50800);
    EXPECT_EQ(id.maxY, 30480);
    EXPECT_EQ(id.maxPressure, 8191);
    EXPECT_STREQ(id.vendorIdText, "6c1e");
    EXPECT_STREQ(id.productIdText, "0120");
    EXPECT_STREQ(id.productName, "Tavik Simulated Pen Tablet");
    EXPECT_STREQ(id.serialNumber, "SIM0120-000001");
    EXPECT_STREQ(id.firmwareVersion, "1.02.0120");
    EXPECT_STREQ(id.date, "2024-05-01");

    const auto expected = ExpectedEvents(tablet.Script(), config.inputReportLength);
    // The script's end only says that the tablet has sent everything. The events still have to
    // pass the reader, the queue and the listener, so the test waits for their number as well
    // before Stop, which would discard what is still queued.
    ASSERT_TRUE(tablet.WaitScriptEnd(std::chrono::seconds(30)));
    ASSERT_TRUE(EventRecorder::Instance().WaitForEvents(expected.size(), std::chrono::seconds(20)));
    session.Stop();
    EXPECT_EQ(link->Queue().DroppedCount(), 0u);
    const auto events = EventRecorder::Instance().Events();
    ASSERT_EQ(events, expected);

    // The script's content, as a listener sees it.
    auto count = [&](auto pred) { return std::count_if(events.begin(), events.end(), pred); };
    EXPECT_EQ(events.front().penState, Hover);
    EXPECT_EQ(count([](const TabletEvent& e) { return e.kind == Pen && e.penState == PenDown; }), 5);
    EXPECT_EQ(count([](const TabletEvent& e) { return e.kind == Pen && e.penState == PenUp; }), 5);
    EXPECT_EQ(count([](const TabletEvent& e) { return e.kind == Pen && e.penState == Leave; }), 1);
    // The pen comes near the full range without reaching it: pressures above 8000 occur, 8191 does
    // not.
    EXPECT_EQ(count([](const TabletEvent& e) { return e.kind == Pen && e.pressure == 8191; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.kind == Pen && e.pressure > 8000; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.kind == Pen && e.x == 50800; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.kind == Pen && e.y == 30480; }), 0);
    // Bit 1 of penButtons is the barrel button and bit 0 the contact, so the button alone reads 2
    // while hovering and 3 while drawing.
    EXPECT_GT(count([](const TabletEvent& e) { return e.penState == Hover && e.penButtons == 2; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.penState == PenMove && e.penButtons == 3; }), 0);

    std::vector<std::pair<int, int>> keys;
    std::vector<int> wheel;
    for (const auto& e : events) {
        if (e.kind == Key)
            keys.emplace_back(e.keyMask, e.keyState);
        if (e.kind == Wheel)
            wheel.push_back(e.penId);
    }
    std::vector<std::pair<int, int>> expectedKeys;
    // Each of the eight keys is pressed and released by itself. A press carries the key's bit,
    // such as 4 for the third key, while a release carries the mask -1 and state 0.
    for (int k = 0; k < 8; ++k) {
        expectedKeys.emplace_back(1 << k, 1);
        expectedKeys.emplace_back(-1, 0);
    }
    // K2 is bit 1 and K5 is bit 4, so both together give 0x02 + 0x10 = 0x12 in a single event, and
    // one release ends both.
    expectedKeys.emplace_back(0x12, 1); // K2 + K5 held through the strokes
    expectedKeys.emplace_back(-1, 0);
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(wheel, (std::vector<int> { 1, 1, -1, -1, 1, -1 }));

    // An echo request keeps its six bytes at offsets 10 to 15 and so needs a report of at least 16
    // bytes. In that case the session must have answered each request.
    if (config.inputReportLength >= 16) {
        EXPECT_GT(tablet.EchoRequests(), 5);
        EXPECT_EQ(tablet.EchoAnswers(), tablet.EchoRequests());
    } else {
        EXPECT_EQ(tablet.EchoRequests(), 0); // too short to carry one
    }
    EXPECT_EQ(tablet.EchoFaults(), 0);
}

// Besides 12 and 16 bytes, 10 covers reports shorter than the script's own and 16 is the one
// length that can carry echo requests.
INSTANTIATE_TEST_SUITE_P(ReportLengths, SimEndToEnd, ::testing::Values(12, 16, 10));

// Drives the device by hand instead of through a session. With echoEvery at 1 an echo request
// follows each script report, so the reads below alternate between the two and their order
// matters.
TEST(SimTablet, InterfacesStreamingAndEchoChecks)
{
    SimTabletConfig config;
    config.inputReportLength = 16;
    config.echoEvery = 1;
    config.reportsPerSecond = 8000;
    config.pendingReports = 1'000'000; // the reads below see every report, however late
    SimHidPlatform platform(config);

    const auto interfaces = platform.EnumerateInterfaces();
    ASSERT_EQ(interfaces.size(), 4u);
    EXPECT_EQ(FindTabletPath(platform), platform.TabletVendorPath());
    EXPECT_NE(platform.TabletVendorPath().find("vid_6c1e&pid_0120&mi_02"), std::string::npos);
    EXPECT_EQ(interfaces[3].hardwareId, "HID\\VID_6C1E&PID_0201&REV_0100&MI_01");

    auto device = platform.Open(platform.TabletVendorPath());
    ASSERT_TRUE(device);
    HidCaps caps;
    ASSERT_TRUE(device->GetCaps(caps));
    EXPECT_GE(caps.outputReportByteLength, 16);
    std::vector<std::uint8_t> buffer(caps.inputReportByteLength);
    EXPECT_EQ(device->Read(buffer, 30).status, IoStatus::TimedOut); // silent until started

    std::vector<std::uint8_t> command(caps.outputReportByteLength, 0);
    // These three bytes are the start command. The same buffer later serves for the echo answers,
    // which share this head and add the six echoed bytes from offset 10.
    command[0] = 0x02, command[1] = 0xB0, command[2] = 0x04;
    ASSERT_EQ(device->Write(command, 100), IoStatus::Ok);
    ASSERT_EQ(device->Read(buffer, 100).status, IoStatus::Ok); // first script report
    EXPECT_EQ(buffer[0], 0x02);
    ASSERT_EQ(device->Read(buffer, 100).status, IoStatus::Ok); // then an echo request
    ASSERT_EQ(buffer[1], 0xF8);

    // One changed byte is enough to make the answer wrong, and the tablet counts the fault as soon
    // as the write arrives.
    command[10] = static_cast<std::uint8_t>(buffer[10] + 1); // the wrong bytes
    device->Write(command, 100);
    EXPECT_EQ(platform.Tablet().EchoFaults(), 1);
    device->Read(buffer, 100); // script report
    device->Read(buffer, 100); // next echo request
    // This answer repeats all six bytes of the request just read, so it counts as an answer and
    // leaves the fault count at 1.
    std::copy(buffer.begin() + 10, buffer.begin() + 16, command.begin() + 10);
    device->Write(command, 100);
    EXPECT_EQ(platform.Tablet().EchoAnswers(), 1);
    // Four reads take a script report, a request left unanswered, another script report and
    // another request. Only sending that last request makes the tablet notice the open one, which
    // raises the faults from 1 to 2.
    device->Read(buffer, 100);
    device->Read(buffer, 100); // asked again, never answered
    device->Read(buffer, 100);
    device->Read(buffer, 100); // the next request finds it missing
    EXPECT_EQ(platform.Tablet().EchoFaults(), 2);

    // A handle opened earlier fails its reads after the unplug instead of timing out, which lets a
    // reader tell a lost tablet from a quiet one.
    platform.UnplugTablet();
    EXPECT_EQ(device->Read(buffer, 100).status, IoStatus::Failed);
    EXPECT_EQ(FindTabletPath(platform), "");
}

// Follows one tablet through removal and return. A connection listener gets 0 for the loss and 1
// for the return, and the session can be started again afterwards.
TEST(SimTablet, PlugAndUnplugReachConnectionListenersAndTheSessionRecovers)
{
    EventRecorder::Instance().Reset();
    SimTabletConfig config;
    config.reportsPerSecond = 8000;
    auto platform = std::make_shared<SimHidPlatform>(config);
    auto link = TabletLink::Create(platform);
    link->RegisterConnectionListener(&test::RecordConnection);
    link->RegisterDataListener(&test::RecordEvent);
    TabletSession session(link);
    HotPlugWatcher watcher(link);
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(EventRecorder::Instance().WaitForEvents(10));

    // The keypad goes and comes along with the tablet, yet the recorded connections must be just 0
    // and 1: changes of other devices are not reported.
    platform->UnplugKeypad();
    platform->UnplugTablet();
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(1));
    session.Stop();
    // With the tablet gone there is nothing to open, so Start answers -1. The session stays usable
    // and the same object is started again below.
    EXPECT_EQ(session.Start(), -1);

    platform->PlugKeypad();
    platform->PlugTablet();
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(2));
    EXPECT_EQ(EventRecorder::Instance().Connections(), (std::vector<std::int32_t> { 0, 1 }));

    // Clears the events of the first run; otherwise the wait for ten events could be met by old
    // ones and would not show that the returned tablet streams.
    EventRecorder::Instance().Reset();
    ASSERT_EQ(session.Start(), 0);
    EXPECT_TRUE(EventRecorder::Instance().WaitForEvents(10)); // the fresh tablet got its start command
    watcher.Shutdown();
    session.Stop();
}

// A started tablet's vendor interface and a script whose reports tell their place: X is the index.
struct StartedTablet {
    std::shared_ptr<SimHidPlatform> platform;
    std::unique_ptr<HidDevice> device;
    std::vector<std::uint8_t> buffer;

    // The script is replaced before the start command is written, so that index 0 is the first
    // report sent. Because X is read back from two bytes, a script must stay within 65536 reports
    // for its indexes to be unique.
    StartedTablet(SimTabletConfig config, std::size_t scriptLength)
        : platform(std::make_shared<SimHidPlatform>(config))
        , buffer(config.inputReportLength)
    {
        std::vector<SimReport> script;
        for (std::size_t i = 0; i < scriptLength; ++i)
            script.push_back(SimPenReport(0xA0, static_cast<std::int32_t>(i), 0, 0, config.inputReportLength));
        platform->Tablet().SetScript(script);
        device = platform->Open(platform->TabletVendorPath());
        std::vector<std::uint8_t> start(config.outputReportLength, 0);
        start[0] = 0x02, start[1] = 0xB0, start[2] = 0x04;
        EXPECT_EQ(device->Write(start, 100), IoStatus::Ok);
    }
    // The script index of the next report read, and whether it was waiting.
    std::pair<int, bool> Read()
    {
        // The two second limit is well above the gaps these tests produce, so running into it
        // means that the stream stopped.
        const ReadResult r = device->Read(buffer, 2000);
        EXPECT_EQ(r.status, IoStatus::Ok);
        return { buffer[2] | buffer[3] << 8, r.waiting };
    }
};

TEST(SimTablet, ReportsSentWhileTheReaderIsAwayWaitInOrderAndTheNewestBeyond64AreLost)
{
    SimTabletConfig config;
    config.reportsPerSecond = 1000;
    // Echo requests would come between the script reports, and Read would take their bytes 2 and 3
    // for an index.
    config.echoEvery = 0;
    // At 1000 per second 5000 reports last five seconds, so the script does not run out while the
    // test sleeps and reads.
    StartedTablet t(config, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // 200 reports and more fall due
    EXPECT_EQ(t.Read(), std::make_pair(0, true));
    const std::uint64_t dropped = t.platform->Tablet().DroppedWhileFull();
    // At least 200 reports fall due during the sleep and 64 can wait, so 136 or more are lost.
    // Reports 0 to 63 are the ones kept.
    EXPECT_GE(dropped, 200u - 64u);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(t.Read(), std::make_pair(i, true)) << "pending report " << i;
    // Lost reports still use up their places in the script: with 136 lost, the next index is at
    // least 64 + 136 = 200.
    EXPECT_GE(t.Read().first, static_cast<int>(64 + dropped)) << "the script went on past the lost reports";
}

TEST(SimTablet, AReadThatBeginsBeforeItsReportIsDueIsNotWaiting)
{
    SimTabletConfig config;
    config.reportsPerSecond = 4;
    config.echoEvery = 0;
    StartedTablet t(config, 10);
    // A short sleep makes sure report 0 is already due when it is read. Four per second puts
    // report 1 at 250 ms, so the second read begins long before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.Read(), std::make_pair(0, true)) << "due when the tablet started";
    EXPECT_EQ(t.Read(), std::make_pair(1, false)) << "due 250 ms later";
    EXPECT_EQ(t.platform->Tablet().DroppedWhileFull(), 0u);
}

// A stalling unit sends nothing during its stall: the report after it is not
// waiting for a reader that kept up, however long it took.
TEST(SimTablet, AStallIsAGapOfTheDevice)
{
    SimTabletConfig config;
    config.reportsPerSecond = 1000;
    config.echoEvery = 0;
    config.loop = false;
    config.faults.stallMs = 300;
    // Taken before the tablet is started, so the measured time includes the whole stall.
    const auto started = std::chrono::steady_clock::now();
    StartedTablet t(config, 20);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(t.Read().first, i);
    // The stall comes after ten of the twenty reports. At this rate 300 ms would be some 300
    // reports, far more than the default 64 that can wait, so no drops means that the schedule
    // itself was shifted.
    EXPECT_EQ(t.Read(), std::make_pair(10, false)) << "held back halfway through the script";
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(t.platform->Tablet().DroppedWhileFull(), 0u);
}

TEST(SimPenTablet, EachHandleKeepsItsOwnPendingReportsAndLosesTheNewestBeyond64)
{
    SimPenTabletConfig config;
    config.reportsPerSecond = 1000;
    SimPenPlatform platform(config);
    auto device = platform.Open(SimPenPlatform::Path());
    const auto& script = platform.Tablet().Script();
    std::vector<std::uint8_t> report(kSimPenReportLength);
    ASSERT_EQ(device->Read(report, 1000).status, IoStatus::Ok); // the first read starts the stream
    EXPECT_EQ(report, script[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The first read took report 0, so reports 1 to 64 are the ones that wait. The index wraps
    // because the script starts over at its end.
    for (std::size_t i = 1; i <= 64; ++i) {
        const ReadResult r = device->Read(report, 1000);
        ASSERT_EQ(r.status, IoStatus::Ok);
        EXPECT_TRUE(r.waiting) << i;
        EXPECT_EQ(report, script[i % script.size()]) << i;
    }
    EXPECT_GE(platform.Tablet().DroppedWhileFull(), 200u - 64u);
}

// The session hands every report to the link's arrival observers, and asks the
// platform for the reader's scheduling once per reader thread, saying it once.
TEST(SimTablet, TheSessionReportsArrivalsAndTheReaderSchedulingOnce)
{
    SimTabletConfig config;
    config.reportsPerSecond = 1000;
    auto platform = std::make_shared<SimHidPlatform>(config);
    std::atomic<int> asked { 0 };
    // Runs when a reader thread starts, and its text becomes the scheduling the link reports. It
    // counts its calls, hence the atomic.
    platform->SetReaderThreadSetup([&] {
        ++asked;
        return std::string("nice -5");
    });
    auto link = TabletLink::Create(platform);
    EXPECT_EQ(link->ReaderScheduling(), "");
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<ReportArrival> arrivals;
    const int token = link->ReportObservers().Add([&](const ReportArrival& a) {
        std::lock_guard lock(mutex);
        arrivals.push_back(a);
        arrived.notify_all();
    });
    std::vector<std::string> notices;
    TabletSession session(link);
    session.SetNoticeSink([&](const std::string& line) { notices.push_back(line); });
    for (int run = 0; run < 2; ++run) {
        {
            // Emptied before each run, so that the first arrival checked below belongs to the
            // current run and not to the one before.
            std::lock_guard lock(mutex);
            arrivals.clear();
        }
        // Read before Start, so a stamp at or above it shows that arrivals are stamped on the
        // SteadyMicros clock and after the session began.
        const std::int64_t before = SteadyMicros();
        ASSERT_EQ(session.Start(), 0);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return arrivals.size() >= 20; }));
        EXPECT_GE(arrivals.front().stampUs, before);
        EXPECT_TRUE(std::is_sorted(arrivals.begin(), arrivals.end(),
            [](const ReportArrival& a, const ReportArrival& b) { return a.stampUs < b.stampUs; }));
        // The observer takes this mutex too. It is released before Stop so that a reader in the
        // middle of an arrival can finish.
        lock.unlock();
        session.Stop();
    }
    // The observer refers to the mutex, the condition and the list, which are declared after the
    // link and so are destroyed before it.
    link->ReportObservers().Remove(token);
    // Two runs mean two reader threads and two questions, but the same answer is put out as a
    // notice once.
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(link->ReaderScheduling(), "nice -5");
    EXPECT_EQ(notices, (std::vector<std::string> { "tavik: reader thread: nice -5" }));
}

} // namespace
} // namespace tavik
