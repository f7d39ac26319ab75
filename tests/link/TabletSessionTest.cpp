/*
 * Drives a session through start, running and stop against a fake tablet, whose platform, device
 * and link can be made to fail or be inspected. Start looks up the path, opens the device and
 * sends one start command; reports fed to the device then pass through the link's queue to a
 * dispatcher that calls the registered listener. Each test builds its own fake tablet, but the
 * event recorder and the listener's globals are shared by the whole process, so the queue test
 * resets them first.
 */
#include "link/session/TabletSession.h"
#include "tests/link/EventRecorder.h"
#include "tests/link/FakeTablet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tavik {
namespace {

using test::EventRecorder;
using test::FakeTablet;
using test::PenReport;

struct StartCase {
    const char* name;
    // Runs before the session is built, so the fault is already in place when Start looks for the
    // tablet.
    std::function<void(FakeTablet&)> arrange;
    std::int32_t expected;
};

TEST(TabletSession, StartResultCodes)
{
    // The result is -1 when no usable path is found and -2 when a path is found but opening or
    // querying it fails. The last row shows that an empty path on the first match ends the search:
    // the good second interface is not tried.
    const StartCase cases[] = {
        { "opens the tablet", [](FakeTablet&) {}, 0 },
        { "no matching interface", [](FakeTablet& t) { t.platform->RemoveInterface(test::kFakeTabletPath); }, -1 },
        { "open fails", [](FakeTablet& t) { t.platform->SetOpenFails(test::kFakeTabletPath, true); }, -2 },
        { "attributes fail", [](FakeTablet& t) { t.device->failAttributes = true; }, -2 },
        { "capabilities fail", [](FakeTablet& t) { t.device->failCaps = true; }, -2 },
        { "first match has no path",
            [](FakeTablet& t) {
                t.platform->RemoveInterface(test::kFakeTabletPath);
                t.platform->AddInterface(test::kFakeTabletId, "");
                t.platform->AddInterface(test::kFakeTabletId, test::kFakeTabletPath);
            },
            -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTablet tablet;
        c.arrange(tablet);
        TabletSession session(tablet.link);
        EXPECT_EQ(session.Start(), c.expected);
        EXPECT_EQ(session.Running(), c.expected == 0);
        EXPECT_EQ(tablet.link->IsTabletOpen(), c.expected == 0);
        // Stop must also succeed after a failed Start, and leave nothing open.
        EXPECT_EQ(session.Stop(), 0);
        EXPECT_FALSE(tablet.link->IsTabletOpen());
    }
}

TEST(TabletSession, StartTwiceLeavesTheRunningSessionAlone)
{
    FakeTablet tablet;
    TabletSession session(tablet.link);
    ASSERT_EQ(session.Start(), 0);
    const auto device = tablet.link->OpenDevice();
    const auto writes = tablet.device->Writes().size();

    EXPECT_EQ(session.Start(), -2);
    EXPECT_EQ(tablet.link->OpenDevice(), device);
    EXPECT_EQ(tablet.platform->OpenCalls(), 1);
    EXPECT_EQ(tablet.device->Writes().size(), writes); // no second start command
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(tablet.link->TabletDevicePath(), test::kFakeTabletPath);
}

TEST(TabletSession, StartSendsTheStartCommandAndStopClearsIdentityButKeepsPath)
{
    FakeTablet tablet;
    // String 2 is the product name as two-byte characters, low byte first, so these four bytes
    // read as "Pn".
    tablet.device->strings[2] = { 'P', 0, 'n', 0 };
    TabletSession session(tablet.link);
    ASSERT_EQ(session.Start(), 0);
    ASSERT_EQ(tablet.device->Writes().size(), 1u);
    // The three command bytes are zero-padded to 16, and the whole buffer is compared.
    std::vector<std::uint8_t> start(16, 0);
    start[0] = 0x02, start[1] = 0xB0, start[2] = 0x04;
    EXPECT_EQ(tablet.device->Writes()[0], start);
    EXPECT_STREQ(tablet.link->Identity().productName, "Pn");

    session.Stop();
    EXPECT_STREQ(tablet.link->Identity().productName, "");
    EXPECT_EQ(tablet.link->TabletDevicePath(), test::kFakeTabletPath);
    EXPECT_FALSE(session.Running());
}

// A listener that holds the dispatcher until the test lets it go, so events
// pile up in the queue.
std::atomic<bool> g_release { false };
std::atomic<int> g_blockedCalls { 0 };
std::int32_t BlockingListener(TabletEvent e)
{
    // Counted before the wait, so a nonzero count tells the test that the dispatcher is inside the
    // listener.
    ++g_blockedCalls;
    while (!g_release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EventRecorder::Instance().Add(e);
    return 0;
}

TEST(TabletSession, StopEmptiesTheQueueAndTheNextStartDeliversOnlyNewEvents)
{
    EventRecorder::Instance().Reset();
    g_release = false;
    g_blockedCalls = 0;
    FakeTablet tablet;
    tablet.link->RegisterDataListener(&BlockingListener);
    TabletSession session(tablet.link);
    ASSERT_EQ(session.Start(), 0);

    for (int i = 0; i < 5; ++i)
        tablet.device->FeedReport(PenReport(0xA0, 100 + i, 200));
    // The sixth read call shows that the reader has come back for more after the five reports. The
    // loop below then waits until the listener holds one event, which leaves the others in the
    // queue.
    ASSERT_TRUE(tablet.device->WaitForReadCalls(6, 2000));
    while (g_blockedCalls.load() == 0)
        std::this_thread::yield();
    EXPECT_GT(tablet.link->Queue().Size(), 0u);

    // The dispatcher is stuck in a listener: Stop gives up on it after its bound,
    // and the queue is empty either way.
    session.Stop();
    EXPECT_EQ(tablet.link->Queue().Size(), 0u);
    EXPECT_FALSE(tablet.link->DataReady().IsSet());
    // The listener must be let go and its event recorded before the second Start, or the waits for
    // one and two events could not tell old from new.
    g_release = true;
    ASSERT_TRUE(EventRecorder::Instance().WaitForEvents(1)); // the held event, delivered late

    ASSERT_EQ(session.Start(), 0);
    tablet.device->FeedReport(PenReport(0xA0, 999, 200));
    ASSERT_TRUE(EventRecorder::Instance().WaitForEvents(2));
    session.Stop();
    const auto events = EventRecorder::Instance().Events();
    ASSERT_EQ(events.size(), 2u);
    // Of x = 100 to 104, only 100 had left the queue; 101 to 104 were dropped by Stop and must not
    // appear after the restart.
    EXPECT_EQ(events[0].x, 100); // the one the stuck listener held
    EXPECT_EQ(events[1].x, 999);
}

} // namespace
} // namespace tavik
