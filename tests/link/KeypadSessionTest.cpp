// The keypad session against the in-memory HID platform.
#include "link/keypad/KeypadSession.h"
#include "link/keypad/KeypadReader.h"
#include "link/platform/fake/FakeHidPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tavik {
namespace {

constexpr const char* kKeypadPath = "/dev/fake/vid_6c1e&pid_0201&mi_01#1";
constexpr std::size_t kInputLength = 16;

// What the session's threads report, for the test thread to wait on.
struct Seen {
    // Guards both vectors, which the session's callbacks fill while the test thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> keys;
    std::vector<HotPlugNotice> notices;

    // Runs the predicate with the mutex held, so the predicate must not lock it again. Returns
    // false if the condition is still unmet after five seconds, which turns a lost callback into a
    // failed check instead of a hang.
    template <class Pred> bool WaitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return pred(*this); });
    }
};

// The position of the byte set is the key number: index 7 is reported as key 7. The index must
// stay below kInputLength.
std::vector<std::uint8_t> KeyDown(std::size_t index)
{
    std::vector<std::uint8_t> r(kInputLength, 0);
    r[2] = 1;
    r[index] = 1;
    return r;
}

TEST(KeypadSession, OpensReadsFollowsNoticesAndStopsCalling)
{
    FakeHidPlatform platform;
    auto keypad = platform.AddInterface("HID\\VID_6C1E&PID_0201&REV_0100&MI_01", kKeypadPath);
    keypad->caps = { kInputLength, 9, 0 };
    // Declared before the session, so it is destroyed after it; the callbacks hold references to
    // it.
    Seen seen;
    auto session = std::make_unique<KeypadSession>(
        platform,
        [&](int key) {
            std::lock_guard lock(seen.mutex);
            seen.keys.push_back(key);
            seen.changed.notify_all();
        },
        [&](const HotPlugNotice& notice) {
            std::lock_guard lock(seen.mutex);
            seen.notices.push_back(notice);
            seen.changed.notify_all();
        });
    ASSERT_TRUE(session->StartWatching());
    ASSERT_TRUE(session->OpenPresent());
    EXPECT_EQ(keypad->Writes().size(), 1u); // the start report

    keypad->FeedReport(KeyDown(7));
    // A report of zeros has no key down and arrives as kKeypadRelease.
    keypad->FeedReport(std::vector<std::uint8_t>(kInputLength, 0));
    EXPECT_TRUE(seen.WaitFor([](Seen& s) { return s.keys == std::vector<int> { 7, kKeypadRelease }; }));

    // The listener only records the notice. The session stays open until HandleNotice is called,
    // as the first case below relies on.
    platform.RaiseNotice({ HotPlugChange::Removal, true, kKeypadPath });
    EXPECT_TRUE(seen.WaitFor([](Seen& s) { return s.notices.size() == 1; }));

    // The order matters, since each case starts from the state the previous one left. A removal
    // matches on vendor, product and interface whatever the case or directory, so the "/dev/other"
    // path closes the keypad. The upper-case arrival is recognised too, but no interface was added
    // under that spelling, so opening fails. The last arrival finds the keypad open and opens it
    // again.
    const struct {
        HotPlugNotice notice;
        KeypadSession::NoticeResult result;
        bool open;
    } cases[] = {
        { { HotPlugChange::Removal, true, "/dev/fake/vid_6c1e&pid_0201&mi_00#1" }, KeypadSession::NoticeResult::Ignored,
            true },
        { { HotPlugChange::Removal, false, kKeypadPath }, KeypadSession::NoticeResult::Ignored, true },
        { { HotPlugChange::Removal, true, "/dev/other/VID_6C1E&PID_0201&MI_01" }, KeypadSession::NoticeResult::Closed,
            false },
        { { HotPlugChange::Arrival, true, "/DEV/FAKE/VID_6C1E&PID_0201&MI_01#1" },
            KeypadSession::NoticeResult::NotOpened, false },
        { { HotPlugChange::Arrival, true, kKeypadPath }, KeypadSession::NoticeResult::Opened, true },
        { { HotPlugChange::Arrival, true, kKeypadPath }, KeypadSession::NoticeResult::Opened, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice.path);
        EXPECT_EQ(session->HandleNotice(c.notice), c.result);
        EXPECT_EQ(session->IsOpen(), c.open);
    }
    // One start report from OpenPresent and one from each of the two arrivals that opened.
    EXPECT_EQ(keypad->Writes().size(), 3u);

    // Gone with a reader and a watcher running: neither calls a listener again.
    session.reset();
    keypad->FeedReport(KeyDown(9));
    platform.RaiseNotice({ HotPlugChange::Arrival, true, kKeypadPath });
    // The counts are still those from before the reset: key 7 with its release, and the one raised
    // notice. Notices passed straight to HandleNotice do not reach the listener.
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.keys.size(), 2u);
    EXPECT_EQ(seen.notices.size(), 1u);
}

} // namespace
} // namespace tavik
