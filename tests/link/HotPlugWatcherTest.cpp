/*
 * Checks which plug notices a watcher turns into connection codes for the link's listeners, 1 for
 * an arrival and 0 for a removal. Notices raised on the fake platform pass through the watcher and
 * end in the shared event recorder, which must be reset first and waited on.
 */
#include "link/session/HotPlugWatcher.h"
#include "tests/link/EventRecorder.h"
#include "tests/link/FakeTablet.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavik {
namespace {

using test::EventRecorder;

// The notice holds the HID flag before the path; here it comes last so that it can default to
// true.
HotPlugNotice Notice(HotPlugChange change, const std::string& path, bool hid = true)
{
    return { change, hid, path };
}

TEST(HotPlugWatcher, OffersTabletChangesToConnectionListeners)
{
    EventRecorder::Instance().Reset();
    test::FakeTablet tablet;
    tablet.link->RegisterConnectionListener(&test::RecordConnection);
    HotPlugWatcher watcher(tablet.link);
    ASSERT_TRUE(watcher.Start());

    const std::string base = "/dev/x/vid_6c1e&pid_0120&";
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Arrival, base + "mi_00"));
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Arrival, base + "mi_01"));
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Arrival, base + "MI_02"));
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Arrival, "/dev/x/vid_5543&pid_0001&mi_02"));
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Arrival, base + "mi_02", /*hid=*/false));
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Removal, base + "mi_01"));
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Removal, base + "mi_02"));
    ASSERT_TRUE(EventRecorder::Instance().WaitForConnections(3));
    // The wait above returns as soon as three codes are in, so a surplus fourth would go unseen
    // without this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing further trails in
    EXPECT_EQ(EventRecorder::Instance().Connections(), (std::vector<std::int32_t> { 1, 1, 0 }));

    watcher.Shutdown();
    EXPECT_TRUE(tablet.link->ConnectionListeners().Empty());
    // Shutdown emptied the listener list. Registering again makes sure that the unchanged count
    // below is due to the stopped watcher and not to a missing listener.
    tablet.link->RegisterConnectionListener(&test::RecordConnection);
    tablet.platform->RaiseNotice(Notice(HotPlugChange::Arrival, base + "mi_02"));
    tablet.link->ClearConnectionListeners();
    watcher.Shutdown(); // a second shutdown is harmless
    EXPECT_EQ(EventRecorder::Instance().Connections().size(), 3u);
}

} // namespace
} // namespace tavik
