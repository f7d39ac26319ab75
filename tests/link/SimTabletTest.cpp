#include "link/platform/sim/SimHidPlatform.h"
#include "link/session/HotPlugWatcher.h"
#include "link/session/TabletSession.h"
#include "link/vendor/TabletMatching.h"
#include "tests/link/EventRecorder.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

using test::EventRecorder;

// What the script must turn into: the same reports through a decoder of our own.
std::vector<TabletEvent> ExpectedEvents(const std::vector<SimReport>& script, std::size_t length)
{
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    RawReportHookSlot hook;
    ReportDecoder decoder(queue, hook);
    std::vector<TabletEvent> events;
    for (SimReport report : script) {
        report.resize(length, 0);
        decoder.Decode(report);
        for (TabletEvent e = queue.Pop(); e.kind != 0; e = queue.Pop())
            events.push_back(e);
    }
    return events;
}

class SimEndToEnd : public ::testing::TestWithParam<std::uint16_t> { };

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
    EXPECT_EQ(count([](const TabletEvent& e) { return e.kind == Pen && e.pressure == 8191; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.kind == Pen && e.pressure > 8000; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.kind == Pen && e.x == 50800; }), 0);
    EXPECT_GT(count([](const TabletEvent& e) { return e.kind == Pen && e.y == 30480; }), 0);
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
    for (int k = 0; k < 8; ++k) {
        expectedKeys.emplace_back(1 << k, 1);
        expectedKeys.emplace_back(-1, 0);
    }
    expectedKeys.emplace_back(0x12, 1); // K2 + K5 held through the strokes
    expectedKeys.emplace_back(-1, 0);
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(wheel, (std::vector<int> { 1, 1, -1, -1, 1, -1 }));

    if (config.inputReportLength >= 16) {
        EXPECT_GT(tablet.EchoRequests(), 5);
        EXPECT_EQ(tablet.EchoAnswers(), tablet.EchoRequests());
    } else {
        EXPECT_EQ(tablet.EchoRequests(), 0); // too short to carry one
    }
    EXPECT_EQ(tablet.EchoFaults(), 0);
}

INSTANTIATE_TEST_SUITE_P(ReportLengths, SimEndToEnd, ::testing::Values(12, 16, 10));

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
    command[0] = 0x02, command[1] = 0xB0, command[2] = 0x04;
    ASSERT_EQ(device->Write(command, 100), IoStatus::Ok);
    ASSERT_EQ(device->Read(buffer, 100).status, IoStatus::Ok); // first script report
    EXPECT_EQ(buffer[0], 0x02);
    ASSERT_EQ(device->Read(buffer, 100).status, IoStatus::Ok); // then an echo request
    ASSERT_EQ(buffer[1], 0xF8);

    command[10] = static_cast<std::uint8_t>(buffer[10] + 1); // the wrong bytes
    device->Write(command, 100);
    EXPECT_EQ(platform.Tablet().EchoFaults(), 1);
    device->Read(buffer, 100); // script report
    device->Read(buffer, 100); // next echo request
    std::copy(buffer.begin() + 10, buffer.begin() + 16, command.begin() + 10);
    device->Write(command, 100);
    EXPECT_EQ(platform.Tablet().EchoAnswers(), 1);
    device->Read(buffer, 100);
    device->Read(buffer, 100); // asked again, never answered
    device->Read(buffer, 100);
    device->Read(buffer, 100); // the next request finds it missing
    EXPECT_EQ(platform.Tablet().EchoFaults(), 2);

    platform.UnplugTablet();
    EXPECT_EQ(device->Read(buffer, 100).status, IoStatus::Failed);
    EXPECT_EQ(FindTabletPath(platform), "");
}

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

    platform->UnplugKeypad();
    platform->UnplugTablet();
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(1));
    session.Stop();
    EXPECT_EQ(session.Start(), -1);

    platform->PlugKeypad();
    platform->PlugTablet();
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(2));
    EXPECT_EQ(EventRecorder::Instance().Connections(), (std::vector<std::int32_t> { 0, 1 }));

    EventRecorder::Instance().Reset();
    ASSERT_EQ(session.Start(), 0);
    EXPECT_TRUE(EventRecorder::Instance().WaitForEvents(10)); // the fresh tablet got its start command
    watcher.Shutdown();
    session.Stop();
}

} // namespace
} // namespace tavik
