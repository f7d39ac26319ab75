// A pen tablet of another vendor through the real session: found by its report
// descriptor when the vendor interface is absent, read with the descriptor
// decoder, followed when plugged in and out.
#include "link/platform/fake/FakeHidPlatform.h"
#include "link/platform/sim/SimDescriptors.h"
#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimPenTablet.h"
#include "link/session/HotPlugWatcher.h"
#include "link/session/TabletSession.h"
#include "tests/link/EventRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tavik {
namespace {

using test::EventRecorder;

// The standard pen behind a node the user may not open, as Linux shows one
// without a udev rule: its descriptor is readable, the node is not.
class LockedPenPlatform final : public HidPlatform {
public:
    explicit LockedPenPlatform(SimPenTabletConfig config)
        : inner_(config)
    {
    }
    bool locked = true;

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override { return inner_.EnumerateInterfaces(); }
    std::unique_ptr<HidDevice> Open(const std::string& path) override { return locked ? nullptr : inner_.Open(path); }
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override { return inner_.OpenHotPlugMonitor(); }
    bool ReadReportDescriptor(const std::string&, std::vector<std::uint8_t>& descriptor) override
    {
        descriptor = SimStandardPenDescriptor();
        return true;
    }

private:
    SimPenPlatform inner_;
};

SimPenTabletConfig FastPen()
{
    SimPenTabletConfig config;
    config.reportsPerSecond = 4000;
    return config;
}

TEST(PenTabletSession, OpensTheStandardPenAndReadsItThroughItsDescriptor)
{
    EventRecorder::Instance().Reset();
    auto platform = std::make_shared<SimPenPlatform>(FastPen());
    auto link = TabletLink::Create(platform);
    link->RegisterDataListener(&test::RecordEvent);
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);
    EXPECT_EQ(link->TabletDevicePath(), SimPenPlatform::Path());
    ASSERT_NE(link->OpenPenInterface(), nullptr);

    // The identity comes from the device and its descriptor.
    const TabletIdentity identity = link->Identity();
    EXPECT_STREQ(identity.productName, kSimPenTabletName);
    EXPECT_STREQ(identity.vendorIdText, "7a5c");
    EXPECT_STREQ(identity.productIdText, "0031");
    EXPECT_EQ(identity.maxX, 50800);
    EXPECT_EQ(identity.maxY, 30480);
    EXPECT_EQ(identity.maxPressure, 8191);
    const auto pen = link->OpenPenInterface();
    EXPECT_TRUE(pen->hasSize);
    EXPECT_DOUBLE_EQ(pen->widthMm, 254.0);
    EXPECT_DOUBLE_EQ(pen->heightMm, 152.4);

    // Strokes arrive in the descriptor's own units: a touch with pressure, all
    // within the logical ranges, and the tilt beside them.
    ASSERT_TRUE(EventRecorder::Instance().WaitForEvents(400));
    session.Stop();
    const auto events = EventRecorder::Instance().Events();
    bool touched = false;
    for (const TabletEvent& e : events) {
        ASSERT_EQ(e.kind, Pen);
        EXPECT_GE(e.x, 0);
        EXPECT_LE(e.x, 50800);
        EXPECT_GE(e.y, 0);
        EXPECT_LE(e.y, 30480);
        EXPECT_LE(e.pressure, 8191);
        touched = touched || ((e.penState == PenDown || e.penState == PenMove) && e.pressure > 0);
    }
    EXPECT_TRUE(touched);
    const auto axes = link->LatestPenAxes().Latest();
    ASSERT_TRUE(axes);
    EXPECT_TRUE(axes->hasTilt);
    EXPECT_TRUE(axes->hasEraser);
}

TEST(PenTabletSession, TheVendorInterfaceWinsOverPenInterfaces)
{
    // The vendor tablet's other interfaces declare a pen as well.
    SimTabletConfig config;
    config.echoEvery = 0;
    auto platform = std::make_shared<SimHidPlatform>(config, false);
    auto link = TabletLink::Create(platform);
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);
    EXPECT_EQ(link->TabletDevicePath(), platform->TabletVendorPath());
    EXPECT_EQ(link->OpenPenInterface(), nullptr);
    EXPECT_TRUE(platform->Tablet().Started()) << "the vendor start command went out";
}

TEST(PenTabletSession, AnUnopenablePenTabletIsNamedOnceAndOpenedOnceAllowed)
{
    auto platform = std::make_shared<LockedPenPlatform>(FastPen());
    auto link = TabletLink::Create(platform);
    TabletSession session(link);
    std::vector<std::string> notices;
    session.SetNoticeSink([&](const std::string& line) { notices.push_back(line); });

    EXPECT_EQ(session.Start(), -2);
    EXPECT_EQ(session.Start(), -2);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(SimPenPlatform::Path()), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("TAG+=\"uaccess\""), std::string::npos) << notices[0];
    EXPECT_FALSE(link->IsTabletOpen());

    platform->locked = false;
    EXPECT_EQ(session.Start(), 0);
    EXPECT_NE(link->OpenPenInterface(), nullptr);
    EXPECT_EQ(notices.size(), 1u);
}

TEST(PenTabletSession, NoPenInterfaceMeansNoTablet)
{
    // Only a keypad: a vendor interface of another product, no pen collection.
    auto platform = std::make_shared<SimHidPlatform>(SimTabletConfig {}, true);
    platform->UnplugTablet();
    auto link = TabletLink::Create(platform);
    TabletSession session(link);
    EXPECT_EQ(session.Start(), -1);
    EXPECT_FALSE(link->IsTabletOpen());
    EXPECT_TRUE(link->TabletDevicePath().empty());
}

TEST(PenTabletSession, ConnectionCodesFollowThePenTablet)
{
    auto platform = std::make_shared<SimPenPlatform>(FastPen());
    auto link = TabletLink::Create(platform);
    const std::string pen = SimPenPlatform::Path();
    const std::string other = "sim/hid#vid_1234&pid_0001&mi_00#9";
    // Another tablet of the tester's own vendor, plugged in beside the pen tablet.
    const std::string vendor = "sim/hid#vid_6c1e&pid_0120&mi_02#3";
    using C = HotPlugChange;
    struct Case {
        HotPlugNotice notice;
        int closed; // with no tablet open
        int open; // with the pen tablet open
    } const cases[] = {
        { { C::Arrival, true, pen }, 1, -1 },
        { { C::Arrival, true, other }, -1, -1 },
        { { C::Arrival, false, pen }, -1, -1 },
        { { C::Removal, true, pen }, -1, 0 },
        { { C::Removal, true, other }, -1, -1 },
        // Its going ends a session of its own only, never the pen tablet's.
        { { C::Removal, true, vendor }, 0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticeConnectionCode(*link, c.notice), c.closed) << c.notice.path;
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);
    for (const auto& c : cases)
        EXPECT_EQ(NoticeConnectionCode(*link, c.notice), c.open) << c.notice.path;
}

TEST(PenTabletSession, PluggingIsOfferedToTheConnectionListeners)
{
    EventRecorder::Instance().Reset();
    auto platform = std::make_shared<SimPenPlatform>(FastPen());
    auto link = TabletLink::Create(platform);
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);
    link->RegisterConnectionListener(&test::RecordConnection);
    HotPlugWatcher watcher(link);
    ASSERT_TRUE(watcher.Start());

    platform->Plug(false);
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(1));
    session.Stop(); // as the main window does on a removal
    platform->Plug(true);
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(2));
    EXPECT_EQ(EventRecorder::Instance().Connections(), (std::vector<std::int32_t> { 0, 1 }));
    EXPECT_EQ(session.Start(), 0);
    watcher.Shutdown();
}

TEST(PenTabletSession, AnOwnVendorPenInterfaceWaitsForItsVendorInterfaceThenStandsAlone)
{
    using namespace std::chrono_literals;
    // A product of the tester's own vendor: a standard pen at interface 0, keys
    // that declare no pen at 1, and maybe a vendor interface at 2.
    const std::string pen = "fake/hid#vid_6c1e&pid_0300&mi_00#1";
    const std::string keys = "fake/hid#vid_6c1e&pid_0300&mi_01#1";
    const std::string vendor = "fake/hid#vid_6c1e&pid_0300&mi_02#1";
    constexpr auto A = HotPlugChange::Arrival;
    constexpr auto R = HotPlugChange::Removal;
    struct Case {
        const char* what;
        std::vector<HotPlugNotice> notices;
        std::vector<std::int32_t> connections;
    } const cases[] = {
        { "no vendor interface comes", { { A, true, pen } }, { 1 } },
        { "its vendor interface announces it, once", { { A, true, pen }, { A, true, vendor } }, { 1 } },
        { "unplugged within the grace", { { A, true, pen }, { R, true, pen } }, {} },
        { "no pen declared", { { A, true, keys } }, {} },
    };
    for (const Case& c : cases) {
        EventRecorder::Instance().Reset();
        auto platform = std::make_shared<FakeHidPlatform>();
        platform->AddInterface("HID\\VID_6C1E&PID_0300&MI_00", pen)->reportDescriptor = SimStandardPenDescriptor();
        platform->AddInterface("HID\\VID_6C1E&PID_0300&MI_01", keys)->reportDescriptor
            = std::vector<std::uint8_t> { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0 };
        auto link = TabletLink::Create(platform);
        link->RegisterConnectionListener(&test::RecordConnection);
        HotPlugWatcher watcher(link, 50ms);
        ASSERT_TRUE(watcher.Start());
        for (const HotPlugNotice& notice : c.notices)
            platform->RaiseNotice(notice);
        if (!c.connections.empty()) {
            ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(c.connections.size())) << c.what;
        }
        std::this_thread::sleep_for(300ms); // well past the grace: nothing more comes
        EXPECT_EQ(EventRecorder::Instance().Connections(), c.connections) << c.what;
        watcher.Shutdown();

        if (!c.connections.empty()) {
            TabletSession session(link);
            EXPECT_EQ(session.Start(), 0) << c.what;
            EXPECT_EQ(link->TabletDevicePath(), pen) << c.what;
            session.Stop();
        }
    }
}

} // namespace
} // namespace tavik
